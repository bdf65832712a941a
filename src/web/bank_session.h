#ifndef VONTRALE_WEB_BANK_SESSION_H_
#define VONTRALE_WEB_BANK_SESSION_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "bank/bank_reader.h"
#include "decode/decode_plan.h"
#include "decode/sample_decoder.h"
#include "platform/file_system.h"
#include "wav/sample_extractor.h"
#include "wav/wav_format.h"
#include "wav/wav_header.h"

// What the page shows of one sample, read from its record by the same
// checks the tool makes before it writes a file.
struct SampleDetails {
  // Seconds: the frames the decoder yields over the rate, or where there is
  // no decoder, what the block's byte rate tells; negative when neither.
  double duration;
  uint32_t data_length;
  WavFormat format;
  DecodeStatus decode;
  DecodePlan plan;
};

// One bank opened in the page: its samples checked one by one for the list,
// and any one of them read out as the bytes of the tool's WAV file, a piece
// at a time, so that no sample is ever held whole.
class BankSession {
 public:
  explicit BankSession(std::unique_ptr<InputFile> file,
                       BufferAllocator allocate = allocate_copy_buffer);

  // Reads and checks the header and the offset table.
  BankStatus open();
  uint32_t sample_count() const { return reader_.sample_count(); }

  // `done` when sample `index` would unpack; its details then.
  ExtractStatus check(uint32_t index, SampleDetails* details);
  // Where sample `index`'s record lies, as its table entry says (false
  // where the read failed). The page checks a run of samples in the order
  // their records lie, so that a bank whose records lie in any order is
  // read from start to end, where the table's order costs a read of the
  // bank per sample.
  bool record_position(uint32_t index, uint64_t* position) {
    return reader_.read_position(index, position) == BankStatus::ok;
  }
  // The samples such a run holds at most: as many as the table window, so
  // that their entries are read once.
  static constexpr uint32_t kListingRun = BankReader::kTableWindowEntries;

  // Starts reading out sample `index`'s WAV file, of *size bytes: `done`,
  // or why the tool would stop at it (`no_memory` without a copy buffer).
  ExtractStatus begin_wav(uint32_t index, uint64_t* size);
  // The next piece of that file: the 44-byte header, then the data in
  // pieces of at most kMaxCopyChunk bytes. Returns its length, 0 after the
  // last piece, or -1 when a read of the bank failed. *bytes stays good
  // until the next call.
  long next_piece(const unsigned char** bytes);
  // Where that file's data lies in the bank: after its header, the file is
  // the bank's bytes from here on, unchanged.
  uint64_t data_position() const { return record_.data_position; }

  // Starts decoding sample `index`, for hearing and seeing it: `done` with
  // *decode telling whether it can be decoded and *plan how, or why the
  // tool would stop at it.
  ExtractStatus begin_decode(uint32_t index, DecodeStatus* decode,
                             DecodePlan* plan);
  // The next piece of its frames, interleaved: the frame count, 0 after
  // the last, or -1 when a read of the bank failed. *frames stays good
  // until the next call.
  long next_frames(const float** frames);

  // Lets the copy buffer, the decoded frames and the reader's windows go
  // until the next read: the page holds many banks open, and reads one at
  // a time.
  void release_buffers();

  // Bytes of data decoded in one piece, give or take a block: small
  // enough that a piece's frames stay a few MiB, large enough that a
  // piece costs one read.
  static constexpr size_t kDecodePiece = 256 * 1024;

 private:
  std::unique_ptr<InputFile> file_;
  BankReader reader_;
  BufferAllocator allocate_;
  std::unique_ptr<unsigned char[]> buffer_;  // kMaxCopyChunk bytes
  SampleRecord record_{};
  WavHeader header_{};
  uint64_t read_out_ = 0;  // bytes of the file handed out so far
  uint64_t size_ = 0;      // the whole file's

  // Reads the head of the record's data and plans its decoding.
  DecodeStatus plan(const SampleRecord& record, const WavFormat& format,
                    DecodePlan* plan);

  SampleRecord decoding_{};
  DecodePlan plan_{};
  uint64_t decoded_ = 0;  // bytes of data decoded so far
  std::vector<float> frames_;
};

#endif  // VONTRALE_WEB_BANK_SESSION_H_
