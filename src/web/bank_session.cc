#include "web/bank_session.h"

#include <algorithm>

BankSession::BankSession(std::unique_ptr<InputFile> file,
                         BufferAllocator allocate)
    : file_(std::move(file)), reader_(*file_), allocate_(allocate) {}

BankStatus BankSession::open() {
  return reader_.read_header();
}

ExtractStatus BankSession::check(uint32_t index, SampleDetails* details) {
  SampleRecord record;
  ExtractStatus status = read_sample_record(reader_, index, &record);
  if (status == ExtractStatus::done) {
    details->data_length = record.data_length;
    details->format = read_wav_format(record.format);
    details->duration = wav_duration(details->format, record.data_length);
  }
  return status;
}

ExtractStatus BankSession::begin_wav(uint32_t index, uint64_t* size) {
  read_out_ = size_ = 0;
  ExtractStatus status = read_sample_record(reader_, index, &record_);
  if (status != ExtractStatus::done)
    return status;
  // One buffer serves every sample, as the tool's does: taken when the
  // first sample with data needs it.
  if (record_.data_length > 0 && !buffer_ &&
      !(buffer_ = allocate_(kMaxCopyChunk)))
    return ExtractStatus::no_memory;
  header_ = make_wav_header(record_.format, record_.data_length);
  size_ = *size = kWavHeaderSize + uint64_t{record_.data_length};
  return ExtractStatus::done;
}

long BankSession::next_piece(const unsigned char** bytes) {
  if (read_out_ >= size_)
    return 0;
  size_t length = kWavHeaderSize;
  if (read_out_ == 0) {
    *bytes = header_.bytes;
  } else {
    const uint64_t offset = read_out_ - kWavHeaderSize;  // into the data
    length = static_cast<size_t>(
        std::min<uint64_t>(kMaxCopyChunk, record_.data_length - offset));
    if (reader_.view_data(record_, offset, length, buffer_.get(), bytes) !=
        BankStatus::ok) {
      return -1;
    }
  }
  read_out_ += length;
  return static_cast<long>(length);
}
