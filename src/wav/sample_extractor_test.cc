/*
 * Tests extract_sample against an in-memory file system and banks built in memory, checking each
 * WAV file byte for byte, the size of each copy-buffer request and the size of each write. The
 * fixture registers a bank, reads its header and hands the reader to extract, which clears the
 * recorded request first, so a test that then sees 0 knows no buffer was sought. The cases cover
 * small samples sent with their header in one write, large ones sent in pieces, and damaged
 * records caught before a file is made. They also cover failed memory, reads, creation, writes and
 * closes, and requests to stop, after which nothing may stand under the sample's name.
 */
#include "wav/sample_extractor.h"

#include <gtest/gtest.h>

#include "bank_builder.h"
#include "common/little_endian.h"
#include "fake_file_system.h"

namespace {

// Size of the latest buffer request, set by both allocators; 0 after a call means no request was
// made.
size_t last_request;
std::unique_ptr<unsigned char[]> recording_allocator(size_t size) {
  last_request = size;
  return allocate_copy_buffer(size);
}
// Records the size but returns null, so extract_sample gets what it gets when the heap cannot meet
// a request.
std::unique_ptr<unsigned char[]> failing_allocator(size_t size) {
  last_request = size;
  return nullptr;
}

// (i * 131 + seed) alone repeats every 256 bytes; xoring in i >> 9 changes it every 512 bytes, so
// neighbouring stretches differ. With seed 7, bytes 0 and 1 are 7 and 138.
Bytes pattern(size_t length, unsigned seed) {
  Bytes bytes(length);
  for (size_t i = 0; i < length; ++i) {
    bytes[i] = static_cast<unsigned char>((i * 131 + seed) ^ (i >> 9));
  }
  return bytes;
}

// A format block the tests expect to reach the file as it stands, whatever its tag.
const Bytes kOddFormat = {0x55, 0, 2, 0, 0x44, 0xac, 0, 0, 0x10,
                          0xb1, 2, 0, 4, 0,    16,   0};  // tag 0x55, not PCM

class SampleExtractorTest : public ::testing::Test {
 protected:
  void open(const Bytes& bank) { open(FakeBank::of(bank)); }
  // ASSERT_EQ in a void helper returns only from the helper, so a test whose header fails to read
  // still goes on to its own checks, which then fail.
  void open(const FakeBank& bank) {
    file_system_.banks["b.sbk"] = bank;
    input_ = file_system_.open_input("b.sbk");
    reader_ = std::make_unique<BankReader>(*input_);
    ASSERT_EQ(reader_->read_header(), BankStatus::ok);
  }
  // Each call starts last_request at 0, so a request seen afterwards is this call's own.
  ExtractResult extract(uint32_t index,
                        BufferAllocator allocate = recording_allocator) {
    last_request = 0;
    return extract_sample(*reader_, file_system_, index, allocate);
  }
  bool made(const std::string& name) { return file_system_.files.count(name); }
  const Bytes& file(const std::string& name) {
    return file_system_.files[name];
  }

  FakeFileSystem file_system_;
  std::unique_ptr<InputFile> input_;
  std::unique_ptr<BankReader> reader_;
};

TEST_F(SampleExtractorTest, CopiesFormatAndDataBehindTheHeader) {
  Bytes pcm = pcm_format(1, 8000, 8);
  open(BankBuilder()
           .add(pcm, {1, 2, 3})  // odd length: no pad byte follows
           .add(kOddFormat, pattern(1000, 7))
           .build(0xEE));
  ExtractResult first = extract(0);
  EXPECT_EQ(first.status, ExtractStatus::done);
  EXPECT_EQ(first.file_name, "sample0000.wav");
  EXPECT_EQ(file("sample0000.wav"), wav_file(pcm, {1, 2, 3}));
  // 44 header bytes plus 3 of data; the odd length adds no pad byte.
  EXPECT_EQ(file("sample0000.wav").size(), 47u);
  EXPECT_EQ(last_request, 3u);  // a buffer of the sample's size
  ASSERT_EQ(extract(1).status, ExtractStatus::done);
  EXPECT_EQ(file("sample0001.wav"), wav_file(kOddFormat, pattern(1000, 7)));
  // The header goes out with the data, in one write per small sample.
  EXPECT_EQ(file_system_.write_calls, (std::vector<size_t>{47, 1044}));
}

TEST_F(SampleExtractorTest, EntriesSharingARecordGiveTheSameFile) {
  Bytes bank =
      BankBuilder().add(kOddFormat, {5, 6}).add(kOddFormat, {}).build();
  // Copies the 4-byte table entry at offset 8 into the one at 12, so both indices name the first
  // record and the second record goes unused.
  put_u32_le(bank, 12, load_u32_le(bank.data() + 8));  // entry 1 = entry 0
  open(bank);
  ASSERT_EQ(extract(0).status, ExtractStatus::done);
  ASSERT_EQ(extract(1).status, ExtractStatus::done);
  // Two names, one content: the file follows the record, not the index.
  EXPECT_EQ(file("sample0001.wav"), file("sample0000.wav"));
}

TEST_F(SampleExtractorTest, ZeroLengthSampleIsAHeaderAloneAndNeedsNoMemory) {
  open(BankBuilder().add(kOddFormat, {}).build());
  ASSERT_EQ(extract(0, failing_allocator).status, ExtractStatus::done);
  // A failing allocator and still done, with no request at all: a sample without data never seeks
  // a buffer.
  EXPECT_EQ(last_request, 0u);
  EXPECT_EQ(file("sample0000.wav"), wav_file(kOddFormat, {}));
}

TEST_F(SampleExtractorTest, LargeSampleMovesInPiecesOfOneMiB) {
  const size_t mib = size_t{1} << 20;
  // 2.5 MiB plus one byte, which is two whole pieces and a half-piece with one extra byte.
  Bytes data = pattern(2 * mib + mib / 2 + 1, 3);
  open(BankBuilder().add(kOddFormat, data).build());
  ASSERT_EQ(extract(0).status, ExtractStatus::done);
  // A page more than a piece, for a buffer that starts on a page, as the
  // kernel copies fastest; the pieces are read straight into it.
  EXPECT_EQ(last_request, mib + 4095);
  // No read of the bank is larger than a piece, and the largest read lands on a 4096-byte
  // boundary.
  const FakeBank& bank = file_system_.banks["b.sbk"];
  EXPECT_EQ(bank.largest_read, mib);
  EXPECT_EQ(bank.largest_read_buffer % 4096, 0u);
  // The header goes out with the first piece, then a whole piece, then the rest: 44 + mib, mib and
  // mib / 2 + 1, which together are 44 plus the data's 2,621,441 bytes.
  EXPECT_EQ(file_system_.write_calls,
            (std::vector<size_t>{44 + mib, mib, mib / 2 + 1}));
  EXPECT_EQ(file("sample0000.wav"), wav_file(kOddFormat, data));
}

TEST_F(SampleExtractorTest, SmallSampleGoesOutWithItsHeaderInOneWrite) {
  // What the reader holds already needs no read: header and data go out
  // together; a sample without data is its header alone.
  for (size_t length : {size_t{100}, size_t{0}}) {
    // A fresh file system for each length, so write_calls holds this run's writes alone; open then
    // registers the bank anew.
    file_system_ = FakeFileSystem();
    Bytes data = pattern(length, 9);
    open(BankBuilder().add(kOddFormat, data).build());
    ASSERT_EQ(extract(0).status, ExtractStatus::done) << length;
    // One write each time: 144 bytes for 100 of data, 44 for none.
    EXPECT_EQ(file_system_.write_calls, std::vector<size_t>{44 + length})
        << length;
    EXPECT_EQ(file("sample0000.wav"), wav_file(kOddFormat, data)) << length;
  }
}

TEST_F(SampleExtractorTest, NoMemoryDiscardsTheFile) {
  // A header alone would claim 5000 bytes of data that the file lacks.
  open(BankBuilder().add(kOddFormat, pattern(5000, 1)).build());
  // The request is the sample's 5000 bytes, less than a piece, and it fails.
  EXPECT_EQ(extract(0, failing_allocator).status, ExtractStatus::no_memory);
  EXPECT_EQ(last_request, 5000u);
  EXPECT_EQ(file_system_.files.count("sample0000.wav"), 0u);
  // The file was created before the buffer was sought, then discarded without a single write
  // reaching it.
  EXPECT_EQ(file_system_.discarded, 1u);
  EXPECT_TRUE(file_system_.write_calls.empty());
}

TEST_F(SampleExtractorTest, DamagedRecordsAreFoundBeforeTheFileIsMade) {
  Bytes good = BankBuilder().add(kOddFormat, {1, 2, 3, 4}).build();
  // The record lies at offset 12; its data_length is 18 bytes in, and its data starts 22 bytes in,
  // at 34.
  const size_t length_at = 12 + 18;  // the record's data_length
  // A position of size - 21 leaves 21 bytes, one short of the 22 before the data. Five claimed
  // bytes against four present run one byte past the end. 0xFFFFFFDB plus the 36 bytes a RIFF size
  // counts beyond the data is 0xFFFFFFFF, the largest a WAV file can state, so one more is
  // too_large. Reads failing from byte 20 fall inside the record, which runs from 12 to 34.
  const struct {
    const char* what;
    size_t patch_at;
    uint32_t value;
    uint64_t fail_reads_from;
    ExtractStatus status;
  } cases[] = {
      {"record header past the end", 8, uint32_t(good.size() - 21), UINT64_MAX,
       ExtractStatus::runs_past_end},
      {"record at 0xFFFFFFFF", 8, 0xFFFFFFFF, UINT64_MAX,
       ExtractStatus::runs_past_end},
      {"data one byte past the end", length_at, 5, UINT64_MAX,
       ExtractStatus::runs_past_end},
      // Too large for a WAV file is told before running past the end.
      {"length 0xFFFFFFDC", length_at, 0xFFFFFFDC, UINT64_MAX,
       ExtractStatus::too_large},
      {"length 0xFFFFFFFF", length_at, 0xFFFFFFFF, UINT64_MAX,
       ExtractStatus::too_large},
      {"largest length, past the end", length_at, 0xFFFFFFDB, UINT64_MAX,
       ExtractStatus::runs_past_end},
      {"record header unreadable", 0, 1, 20, ExtractStatus::read_failed},
  };
  for (const auto& c : cases) {
    Bytes bank = good;
    // The patch writes the value as a little-endian 32-bit number.
    put_u32_le(bank, c.patch_at, c.value);
    FakeBank fake = FakeBank::of(bank);
    fake.fail_reads_from = c.fail_reads_from;
    // Only the files are cleared; open replaces the bank under the same name.
    file_system_.files.clear();
    open(fake);
    EXPECT_EQ(extract(0).status, c.status) << c.what;
    EXPECT_FALSE(made("sample0000.wav")) << c.what;
    // A damaged record stops the run before any memory is sought.
    EXPECT_EQ(last_request, 0u) << c.what;
  }
}

TEST_F(SampleExtractorTest, DataUnreadableAfterTheFirstPiece) {
  const size_t mib = size_t{1} << 20;
  Bytes bank = BankBuilder().add(kOddFormat, pattern(2 * mib, 1)).build();
  FakeBank fake = FakeBank::of(bank);
  // Data starts at 34, so the first one-MiB piece reads whole and the read for the second fails at
  // its second byte.
  fake.fail_reads_from = 34 + mib + 1;
  open(fake);
  EXPECT_EQ(extract(0).status, ExtractStatus::read_failed);
}

TEST_F(SampleExtractorTest, FileThatCannotBeCreated) {
  open(BankBuilder().add(kOddFormat, {1}).add(kOddFormat, {2}).build());
  file_system_.refuse_create.insert("sample0001.wav");
  ExtractResult result = extract(1);
  EXPECT_EQ(result.status, ExtractStatus::cannot_create);
  EXPECT_EQ(result.file_name, "sample0001.wav");
  // Creation comes before the buffer: the failed create leaves no request, and the result still
  // names the file.
  EXPECT_EQ(last_request, 0u);
}

TEST_F(SampleExtractorTest, FailedWritesAndClosesAreReported) {
  const size_t mib = size_t{1} << 20;
  Bytes small = pattern(100, 2), large = pattern(2 * mib, 5);
  const struct {
    const char* what;
    const Bytes& data;
    // Bytes the fake accepts in all. 44 + mib lets the first write (header and first piece)
    // through exactly and refuses the second piece; 43 cuts an empty sample's 44-byte header one
    // byte short.
    size_t write_budget;
    bool fail_close;
  } cases[] = {
      {"nothing taken", small, 0, false},
      {"header cut short", small, 10, false},
      {"data cut short", small, 100, false},
      {"second piece refused", large, 44 + mib, false},
      {"empty sample's header refused", Bytes(), 43, false},
      {"close fails", small, SIZE_MAX, true},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh file system, so the empty-files check sees only this case.
    file_system_ = FakeFileSystem();
    open(BankBuilder().add(kOddFormat, c.data).build());
    file_system_.write_budget = c.write_budget;
    file_system_.fail_close = c.fail_close;
    ExtractResult result = extract(0);
    EXPECT_EQ(result.status, ExtractStatus::write_failed) << c.what;
    EXPECT_EQ(result.file_name, "sample0000.wav") << c.what;
    // Nothing half-written stands under the sample's name.
    EXPECT_TRUE(file_system_.files.empty()) << c.what;
  }
}

TEST_F(SampleExtractorTest, RequestToStopDiscardsTheFileBetweenPieces) {
  const size_t mib = size_t{1} << 20;
  const Bytes data = pattern(3 * mib, 7);
  // 3 MiB goes out in three writes: 44 + mib, mib and mib. A stop requested after 0, 1 or 2 of
  // them leaves exactly that many writes and one discarded file.
  for (size_t writes : {0, 1, 2}) {
    file_system_ = FakeFileSystem();
    open(BankBuilder().add(kOddFormat, data).build());
    file_system_.interrupt_after_writes = writes;
    EXPECT_EQ(extract(0).status, ExtractStatus::interrupted) << writes;
    EXPECT_EQ(file_system_.write_calls.size(), writes);
    EXPECT_EQ(file_system_.discarded, 1u);
    EXPECT_TRUE(file_system_.files.empty());
  }
  // A request that comes once the last piece is written keeps the file.
  file_system_ = FakeFileSystem();
  open(BankBuilder().add(kOddFormat, data).build());
  // After the third write no piece is left, so the request comes too late to stop anything.
  file_system_.interrupt_after_writes = 3;
  EXPECT_EQ(extract(0).status, ExtractStatus::done);
  EXPECT_EQ(file_system_.files.size(), 1u);
}
}  // namespace
