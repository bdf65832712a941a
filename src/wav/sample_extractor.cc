#include "wav/sample_extractor.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "wav/wav_header.h"

namespace {

ExtractStatus from_bank(BankStatus status) {
  return status == BankStatus::read_failed ? ExtractStatus::read_failed
                                           : ExtractStatus::runs_past_end;
}

// Closes the file; a sample is done only once its close has succeeded.
ExtractStatus finish(OutputFile& file, ExtractStatus status) {
  return file.close() ? status : ExtractStatus::write_failed;
}

// Discards the file after a failure, which a request to stop may have
// caused.
ExtractStatus abandon(OutputFile& file, const FileSystem& file_system,
                      ExtractStatus status) {
  file.discard();
  return file_system.interrupted() ? ExtractStatus::interrupted : status;
}

// A large copy buffer starts on a page, as dd's does: the kernel copies
// into and out of it a page at a time, and on some processors a buffer 16
// bytes past a page, where the allocator's own header puts it, costs a
// tenth more. A small one, which the reader's read-ahead mostly serves, is
// taken as it comes.
constexpr size_t kPage = 4096;
constexpr size_t kAlignedCopy = 64 * 1024;

size_t copy_block_size(size_t chunk) {
  return chunk >= kAlignedCopy ? chunk + kPage - 1 : chunk;
}

unsigned char* copy_buffer_in(unsigned char* block, size_t chunk) {
  if (block == nullptr || chunk < kAlignedCopy)
    return block;
  const auto address = reinterpret_cast<uintptr_t>(block);
  return block + ((kPage - address % kPage) % kPage);
}

// Writes the header and the record's data, and closes the file before the
// copy buffer is released. The header goes out with the first piece of
// data, in one write. The data moves through the buffer a piece at a time:
// a read into memory and a write out of it cost less here than writing
// from a mapping of the bank, whose pages must be mapped in one by one,
// and less than a copy file to file, which a 44-byte header leaves out of
// step with the pages of both files.
ExtractStatus write_sample(BankReader& bank, const SampleRecord& record,
                           OutputFile& file, const FileSystem& file_system,
                           BufferAllocator allocate) {
  WavHeader header = make_wav_header(record.format, record.data_length);
  size_t chunk = static_cast<size_t>(
      std::min<uint64_t>(record.data_length, kMaxCopyChunk));
  std::unique_ptr<unsigned char[]> block;
  // A file holding the header alone would claim data it does not have:
  // without a buffer, the sample's file is discarded like any other.
  if (chunk > 0 && !(block = allocate(copy_block_size(chunk))))
    return abandon(file, file_system, ExtractStatus::no_memory);
  unsigned char* buffer = copy_buffer_in(block.get(), chunk);
  const uint64_t total = kWavHeaderSize + uint64_t{record.data_length};
  uint64_t written = 0;
  while (written < total) {
    if (file_system.interrupted())
      return abandon(file, file_system, ExtractStatus::interrupted);
    ConstBuffer parts[2];
    size_t count = 0;
    uint64_t offset = 0;  // into the data
    if (written < kWavHeaderSize) {
      parts[count++] = {header.bytes + written,
                        static_cast<size_t>(kWavHeaderSize - written)};
    } else {
      offset = written - kWavHeaderSize;
    }
    if (offset < record.data_length) {
      size_t length = static_cast<size_t>(
          std::min<uint64_t>(chunk, record.data_length - offset));
      // Small samples come straight from the reader's read-ahead.
      const unsigned char* bytes;
      if (bank.view_data(record, offset, length, buffer, &bytes) !=
          BankStatus::ok) {
        return abandon(file, file_system, ExtractStatus::read_failed);
      }
      parts[count++] = {bytes, length};
    }
    if (!file.write(parts, count))
      return abandon(file, file_system, ExtractStatus::write_failed);
    for (size_t i = 0; i < count; ++i)
      written += parts[i].size;
  }
  return finish(file, ExtractStatus::done);
}

}  // namespace

std::unique_ptr<unsigned char[]> allocate_copy_buffer(size_t size) {
  return std::unique_ptr<unsigned char[]>(
      new (std::nothrow) unsigned char[size]);
}

ExtractStatus read_sample_record(BankReader& bank, uint32_t index,
                                 SampleRecord* record) {
  BankStatus read = bank.read_record(index, record);
  if (read != BankStatus::ok)
    return from_bank(read);
  if (!fits_in_wav(record->data_length))
    return ExtractStatus::too_large;
  if (!bank.data_fits(*record))
    return ExtractStatus::runs_past_end;
  return ExtractStatus::done;
}

ExtractResult extract_sample(BankReader& bank, FileSystem& file_system,
                             uint32_t index, BufferAllocator allocate,
                             const std::function<void()>& before_long_copy) {
  ExtractResult result{ExtractStatus::done, sample_file_name(index)};
  SampleRecord record;
  result.status = read_sample_record(bank, index, &record);
  if (result.status == ExtractStatus::done) {
    if (record.data_length >= kLongCopy && before_long_copy)
      before_long_copy();
    std::unique_ptr<OutputFile> file =
        file_system.create_output(result.file_name);
    result.status =
        file ? write_sample(bank, record, *file, file_system, allocate)
             : ExtractStatus::cannot_create;
  }
  return result;
}
