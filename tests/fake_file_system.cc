/*
 * Serves in-memory banks and collects written files for tests. open_input hands out a reader bound
 * by reference to a FakeBank in banks; it counts every read and fills the buffer from the bank's
 * regions. create_output hands out a writer that buffers bytes, spends the shared write_budget and
 * stores the result in files only on a successful close. Both resolve names through join against
 * current_directory, so a change_directory before opening changes which key is looked up or
 * written.
 */
#include "fake_file_system.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

class FakeInputFile final : public InputFile {
 public:
  explicit FakeInputFile(FakeBank& bank) : bank_(bank) {}
  uint64_t size() const override { return bank_.size; }
  void expect_scattered_reads(uint64_t position, uint64_t end) override {
    bank_.scattered_spans.emplace_back(position, end);
  }

  ReadStatus read_at(uint64_t position, void* buffer, size_t length) override {
    ++bank_.reads;
    bank_.bytes_read += length;
    if (length > bank_.largest_read) {
      bank_.largest_read = length;
      bank_.largest_read_buffer = reinterpret_cast<uintptr_t>(buffer);
    }
    // Checked before end of file, so a fault position also fails reads past the bank's size. With
    // fail_reads_from 100, a 10-byte read at 90 ends at 100 and passes, while one at 91 fails.
    if (position + length > bank_.fail_reads_from)
      return ReadStatus::failed;
    if (position + length > bank_.size)
      return ReadStatus::end_of_file;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    // Zeroing first makes gaps between regions, and space past the last region up to size, read as
    // zeros.
    std::memset(out, 0, length);
    for (const auto& [start, bytes] : bank_.regions) {
      uint64_t from = std::max(start, position);
      // A region at 8 holding 4 bytes, read with 6 bytes at 10: from is 10, to is min(12, 16) =
      // 12, so region bytes 2..3 land at buffer offset 0.
      uint64_t to = std::min(start + bytes.size(), position + length);
      if (from < to) {
        std::memcpy(out + (from - position), bytes.data() + (from - start),
                    static_cast<size_t>(to - from));
      }
    }
    return ReadStatus::ok;
  }

 private:
  FakeBank& bank_;
};

// Written aside and put under its name when it is closed, as the real file
// systems do for a file that replaces another.
class FakeOutputFile final : public OutputFile {
 public:
  FakeOutputFile(FakeFileSystem& file_system, std::string path)
      : file_system_(file_system), path_(std::move(path)) {}

  bool write(const ConstBuffer* buffers, size_t count) override {
    size_t total = 0;
    for (size_t i = 0; i < count; ++i)
      total += buffers[i].size;
    // The total is recorded even when the write then fails partway.
    file_system_.write_calls.push_back(total);
    for (size_t i = 0; i < count; ++i) {
      const unsigned char* data =
          static_cast<const unsigned char*>(buffers[i].data);
      // write_budget is shared by every output of this file system; the part that fits is still
      // kept, so a failed write leaves a truncated prefix, as a full disk would.
      size_t taken = std::min(buffers[i].size, file_system_.write_budget);
      bytes_.insert(bytes_.end(), data, data + taken);
      file_system_.write_budget -= taken;
      if (taken < buffers[i].size)
        return false;
    }
    return true;
  }

  bool close() override {
    if (file_system_.fail_close)
      return false;
    // Only here does the path appear in files, replacing any earlier content, so a discarded or
    // unclosed output leaves files as they were.
    file_system_.files[path_] = bytes_;
    return true;
  }

  void discard() override { ++file_system_.discarded; }

 private:
  FakeFileSystem& file_system_;
  std::string path_;
  Bytes bytes_;
};

}  // namespace

FakeBank FakeBank::of(const Bytes& bytes) {
  FakeBank bank;
  bank.put(0, bytes);
  return bank;
}

void FakeBank::put(uint64_t position, const Bytes& bytes) {
  regions[position] = bytes;
  // size only grows: a later put at a lower position never shrinks the bank, and a second put at
  // the same position replaces that region.
  size = std::max(size, position + bytes.size());
}

std::string FakeFileSystem::join(const std::string& name) const {
  // Absolute names and an empty current directory pass through as given; no '..' or repeated
  // slashes are resolved.
  if (current_directory.empty() || (!name.empty() && name[0] == '/')) {
    return name;
  }
  return current_directory + "/" + name;
}

std::unique_ptr<InputFile> FakeFileSystem::open_input(const std::string& path) {
  auto bank = banks.find(join(path));
  if (bank == banks.end())
    return nullptr;
  return std::make_unique<FakeInputFile>(bank->second);
}

std::unique_ptr<OutputFile> FakeFileSystem::create_output(
    const std::string& name) {
  // Matched against the bare name before joining, unlike refuse_directory, which sees joined
  // paths.
  if (refuse_create.count(name))
    return nullptr;
  return std::make_unique<FakeOutputFile>(*this, join(name));
}

bool FakeFileSystem::make_directory(const std::string& name) {
  if (refuse_directory.count(join(name)))
    return false;
  directories.insert(join(name));
  return true;
}

bool FakeFileSystem::interrupted() const {
  // Counts every recorded write call, failed ones included.
  return write_calls.size() >= interrupt_after_writes;
}

bool FakeFileSystem::change_directory(const std::string& path) {
  std::string entered = join(path);
  // "sounds/" is the directory "sounds".
  while (entered.size() > 1 && entered.back() == '/')
    entered.pop_back();
  if (refuse_directory.count(entered))
    return false;
  current_directory = entered;
  return true;
}
