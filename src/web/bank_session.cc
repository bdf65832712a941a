/*
 * Serves one bank to the page through a reader over the session's own file. check reads and checks
 * a record for the sample list; begin_wav then next_piece hand out the tool's WAV file a piece at
 * a time; begin_decode then next_frames hand out decoded frames. Each begin call reads its record
 * anew and resets its own counters. Both read-outs share one copy buffer, taken on first need and
 * let go, with the frames and the reader's windows, by release_buffers.
 */
#include "web/bank_session.h"

#include <algorithm>

// file_ is declared before reader_, so it already holds the file when reader_ is bound to *file_.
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
    details->decode = plan(record, details->format, &details->plan);
    // Where a decoder applies, the duration is its frame count over its rate; otherwise the format
    // block decides.
    details->duration = details->decode == DecodeStatus::ok
                            ? static_cast<double>(details->plan.frames) /
                                  details->plan.sample_rate
                            : wav_duration(details->format, record.data_length);
  }
  return status;
}

ExtractStatus BankSession::begin_wav(uint32_t index, uint64_t* size) {
  // Zeroed first, so after a failed begin, next_piece returns 0 at once.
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
  // The first call hands out the whole header; each later call hands out a piece of data at
  // read_out_ - 44. For 2 MiB + 3 of data the pieces are 44, 1 MiB, 1 MiB and 3.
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

DecodeStatus BankSession::plan(const SampleRecord& record,
                               const WavFormat& format, DecodePlan* plan) {
  unsigned char head[kFloatSniffBytes];
  size_t head_length = 0;
  // Only a 32-bit extensible block needs its data looked at.
  if (format.tag == kWavFormatExtensible && format.bits_per_sample == 32 &&
      record.data_length > 0) {
    const size_t wanted =
        std::min<size_t>(kFloatSniffBytes, record.data_length);
    const unsigned char* bytes = nullptr;
    // view_data may point into the reader's window instead of filling head; the copy puts the
    // bytes in head either way. A failed read leaves head_length at 0, and the plan is made
    // without them.
    if (reader_.view_data(record, 0, wanted, head, &bytes) == BankStatus::ok) {
      if (bytes != head)  // in the reader's window
        std::copy(bytes, bytes + wanted, head);
      head_length = wanted;
    }
  }
  return plan_decoding(format, record.data_length, head, head_length, plan);
}

ExtractStatus BankSession::begin_decode(uint32_t index, DecodeStatus* decode,
                                        DecodePlan* plan) {
  decoded_ = 0;
  plan_ = DecodePlan{};
  ExtractStatus status = read_sample_record(reader_, index, &decoding_);
  if (status != ExtractStatus::done)
    return status;
  // Unlike begin_wav, this seeks the buffer even for a sample without data.
  if (!buffer_ && !(buffer_ = allocate_(kMaxCopyChunk)))
    return ExtractStatus::no_memory;
  *decode = this->plan(decoding_, read_wav_format(decoding_.format), &plan_);
  // Setting frames to 0 makes next_frames report nothing left at once.
  if (*decode != DecodeStatus::ok)
    plan_.frames = 0;
  *plan = plan_;
  return ExtractStatus::done;
}

long BankSession::next_frames(const float** frames) {
  const uint64_t left =
      plan_.frames == 0 ? 0 : decoding_.data_length - decoded_;
  if (left == 0)
    return 0;
  // Whole blocks, at least one; the data's last piece takes what is left.
  const size_t blocks = std::max<size_t>(1, kDecodePiece / plan_.block_bytes);
  const size_t length = static_cast<size_t>(
      std::min<uint64_t>(left, uint64_t{blocks} * plan_.block_bytes));
  const unsigned char* bytes = nullptr;
  if (reader_.view_data(decoding_, decoded_, length, buffer_.get(), &bytes) !=
      BankStatus::ok)
    return -1;
  SampleDecoder decoder(plan_);
  // Room for the most frames the piece can yield; count says how many decode filled.
  frames_.resize(decoder.frames_for(length) * plan_.channels);
  const size_t count = decoder.decode(bytes, length, frames_.data());
  decoded_ += length;
  *frames = frames_.data();
  return static_cast<long>(count);
}

void BankSession::release_buffers() {
  reader_.release_windows();
  buffer_.reset();
  // Swapping with an empty vector gives up the capacity, which clear would keep.
  std::vector<float>().swap(frames_);
}
