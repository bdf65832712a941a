#include "zip/zip_writer.h"

#include <algorithm>

namespace {

constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint16_t kZip64ExtraId = 0x0001;
constexpr uint16_t kNamesInUtf8 = 1 << 11;
constexpr uint16_t kStored = 0;
constexpr uint16_t kVersion = 20;       // 2.0: stored files and folders
constexpr uint16_t kZip64Version = 45;  // 4.5: Zip64 fields
constexpr uint16_t kMadeOnUnix = 3 << 8;
constexpr uint32_t kRegularFile = 0100644u << 16;  // rw-r--r--
constexpr uint32_t kMax32 = 0xFFFFFFFF;
constexpr uint16_t kMax16 = 0xFFFF;

void put16(std::vector<unsigned char>& out, uint16_t value) {
  out.push_back(static_cast<unsigned char>(value));
  out.push_back(static_cast<unsigned char>(value >> 8));
}

void put32(std::vector<unsigned char>& out, uint32_t value) {
  put16(out, static_cast<uint16_t>(value));
  put16(out, static_cast<uint16_t>(value >> 16));
}

void put64(std::vector<unsigned char>& out, uint64_t value) {
  put32(out, static_cast<uint32_t>(value));
  put32(out, static_cast<uint32_t>(value >> 32));
}

// A value for a 32-bit field: itself, or all ones where it goes in a Zip64
// field instead.
uint32_t field32(uint64_t value) {
  return value >= kMax32 ? kMax32 : static_cast<uint32_t>(value);
}

uint16_t dos_time(const ZipTime& t) {
  return static_cast<uint16_t>(t.hour << 11 | t.minute << 5 | t.second / 2);
}

// Before 1980 a zip cannot tell; after 2107 neither.
uint16_t dos_date(const ZipTime& t) {
  const int year = std::clamp(t.year, 1980, 2107) - 1980;
  return static_cast<uint16_t>(year << 9 | t.month << 5 | t.day);
}

// What local header and central record share after their versions.
void put_common(std::vector<unsigned char>& out, const ZipFile& file,
                uint16_t version, uint16_t extra_length) {
  put16(out, version);  // needed to extract
  put16(out, kNamesInUtf8);
  put16(out, kStored);
  put16(out, dos_time(file.time));
  put16(out, dos_date(file.time));
  put32(out, file.crc);
  put32(out, field32(file.size));  // stored: as many bytes as the file
  put32(out, field32(file.size));
  put16(out, static_cast<uint16_t>(file.name.size()));
  put16(out, extra_length);
}

void put_name(std::vector<unsigned char>& out, const std::string& name) {
  out.insert(out.end(), name.begin(), name.end());
}

}  // namespace

const std::vector<unsigned char>& ZipWriter::add(const ZipFile& file) {
  const bool big = file.size >= kMax32;
  local_.clear();
  put32(local_, kLocalSignature);
  put_common(local_, file, big ? kZip64Version : kVersion, big ? 20 : 0);
  put_name(local_, file.name);
  if (big) {  // the local header's Zip64 field holds both sizes
    put16(local_, kZip64ExtraId);
    put16(local_, 16);
    put64(local_, file.size);
    put64(local_, file.size);
  }

  // The central record's Zip64 field holds only what did not fit.
  const bool starts_past_4gib = offset_ >= kMax32;
  const uint16_t extra = (big ? 16 : 0) + (starts_past_4gib ? 8 : 0);
  const uint16_t version = big || starts_past_4gib ? kZip64Version : kVersion;
  central_.clear();
  put32(central_, kCentralSignature);
  put16(central_, kMadeOnUnix | version);
  put_common(central_, file, version, extra ? extra + 4 : 0);
  put16(central_, 0);  // comment length
  put16(central_, 0);  // disk
  put16(central_, 0);  // internal attributes
  put32(central_, kRegularFile);
  put32(central_, field32(offset_));
  put_name(central_, file.name);
  if (extra) {
    put16(central_, kZip64ExtraId);
    put16(central_, extra);
    if (big) {
      put64(central_, file.size);
      put64(central_, file.size);
    }
    if (starts_past_4gib)
      put64(central_, offset_);
  }

  offset_ += local_.size() + file.size;
  directory_size_ += central_.size();
  count_++;
  return local_;
}

const std::vector<unsigned char>& ZipWriter::finish() {
  const uint64_t directory = offset_;  // the central directory starts here
  const uint64_t end = directory + directory_size_;
  const bool zip64 =
      count_ >= kMax16 || directory >= kMax32 || directory_size_ >= kMax32;
  end_.clear();
  if (zip64) {
    put32(end_, kZip64EndSignature);
    put64(end_, 44);  // the record's size after this field
    put16(end_, kMadeOnUnix | kZip64Version);
    put16(end_, kZip64Version);
    put32(end_, 0);  // this disk
    put32(end_, 0);  // the directory's disk
    put64(end_, count_);
    put64(end_, count_);
    put64(end_, directory_size_);
    put64(end_, directory);
    put32(end_, kZip64LocatorSignature);
    put32(end_, 0);  // the Zip64 end record's disk
    put64(end_, end);
    put32(end_, 1);  // disks in all
  }
  const uint16_t count =
      count_ >= kMax16 ? kMax16 : static_cast<uint16_t>(count_);
  put32(end_, kEndSignature);
  put16(end_, 0);
  put16(end_, 0);
  put16(end_, count);
  put16(end_, count);
  put32(end_, field32(directory_size_));
  put32(end_, field32(directory));
  put16(end_, 0);  // comment length
  return end_;
}
