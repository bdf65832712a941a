/*
 * Tests BankSession over banks built in memory. Each sample is read back as the joined pieces of
 * its WAV file and as its decoded frames, and compared with what the builder and a whole-data
 * decoder give. The tests check piece sizes, that each read-out starts afresh whatever came
 * before, and that damaged records get the tool's reasons to stop. They also check that failed
 * reads and a missing buffer show up as a failed read-out, -1 or no_memory.
 */
#include "web/bank_session.h"

#include <gtest/gtest.h>

#include "fake_file_system.h"

namespace {

// The session over a bank in memory, as the page's worker holds one.
struct Opened {
  FakeFileSystem files;
  std::unique_ptr<BankSession> session;

  // Registers the bank as bank.sbk and opens a session over it; each test calls open() itself.
  explicit Opened(const FakeBank& bank,
                  BufferAllocator allocate = allocate_copy_buffer) {
    files.banks["bank.sbk"] = bank;
    session =
        std::make_unique<BankSession>(files.open_input("bank.sbk"), allocate);
  }

  // Every piece of sample `index`'s file, joined; false on a failed read.
  bool read_wav(uint32_t index, Bytes* wav, std::vector<long>* pieces) {
    uint64_t size = 0;
    if (session->begin_wav(index, &size) != ExtractStatus::done)
      return false;
    const unsigned char* bytes = nullptr;
    long length;
    while ((length = session->next_piece(&bytes)) > 0) {
      wav->insert(wav->end(), bytes, bytes + length);
      pieces->push_back(length);
    }
    // True only when the pieces end with 0 rather than -1 and add up to the size begin_wav gave.
    return length == 0 && wav->size() == size;
  }
};

std::unique_ptr<unsigned char[]> no_memory(size_t) {
  return nullptr;
}

TEST(BankSession, GivesTheToolsFilesInPiecesOfAtMostTheCopyChunk) {
  BankBuilder bank;
  bank.add(pcm_format(1, 8000, 8), {});
  bank.add(pcm_format(2, 44100, 16), Bytes(kMaxCopyChunk * 2 + 3, 0x5a));
  bank.add(pcm_format(1, 22050, 8), {1, 2, 3});
  Opened opened(FakeBank::of(bank.build()));
  ASSERT_EQ(opened.session->open(), BankStatus::ok);
  ASSERT_EQ(opened.session->sample_count(), 3u);
  // Sample 0 has no data, so its file is the 44-byte header alone. Sample 1's 2 * kMaxCopyChunk +
  // 3 bytes come as two whole pieces and then 3, and sample 2's as the header and 3.
  const std::vector<std::vector<long>> expected_pieces = {
      {44}, {44, long(kMaxCopyChunk), long(kMaxCopyChunk), 3}, {44, 3}};
  // Out of order, and again: each read-out starts afresh.
  for (uint32_t index : {1u, 0u, 2u, 1u}) {
    Bytes wav;
    std::vector<long> pieces;
    ASSERT_TRUE(opened.read_wav(index, &wav, &pieces)) << index;
    EXPECT_EQ(wav, bank.wav(index)) << index;
    EXPECT_EQ(pieces, expected_pieces[index]) << index;
  }
}

TEST(BankSession, DetailsOfEachSampleAndTheToolsReasonToStop) {
  BankBuilder bank;
  bank.add(pcm_format(2, 22050, 16), Bytes(88200));
  bank.add(pcm_format(1, 8000, 8), Bytes(10));
  Bytes bytes = bank.build();
  // The length field lies 18 bytes into record 1.
  const size_t length1 = bank.record_position(1) + 18;
  SampleDetails details{};
  {
    Opened opened(FakeBank::of(bytes));
    ASSERT_EQ(opened.session->open(), BankStatus::ok);
    ASSERT_EQ(opened.session->check(0, &details), ExtractStatus::done);
    EXPECT_EQ(details.data_length, 88200u);
    EXPECT_EQ(details.format.channels, 2);
    EXPECT_EQ(details.format.sample_rate, 22050u);
    // 88200 bytes of 4-byte stereo 16-bit frames are 22050 frames, which is 1.0 s at 22050 Hz.
    EXPECT_DOUBLE_EQ(details.duration, 1.0);
  }
  const struct {
    const char* what;
    uint32_t length;
    ExtractStatus status;
  } cases[] = {
      {"data past the end", 11, ExtractStatus::runs_past_end},
      {"too large for a WAV file", 0xFFFFFFFF, ExtractStatus::too_large},
  };
  for (const auto& c : cases) {
    Bytes damaged = bytes;
    put_u32_le(damaged, length1, c.length);
    Opened opened(FakeBank::of(damaged));
    ASSERT_EQ(opened.session->open(), BankStatus::ok) << c.what;
    // Damage to record 1 leaves sample 0 as it was.
    EXPECT_EQ(opened.session->check(0, &details), ExtractStatus::done);
    EXPECT_EQ(opened.session->check(1, &details), c.status) << c.what;
    uint64_t size = 0;
    // begin_wav stops for the same reason check gives.
    EXPECT_EQ(opened.session->begin_wav(1, &size), c.status) << c.what;
  }
  Opened wrong_id(FakeBank::of(bank_header(2, 0)));
  EXPECT_EQ(wrong_id.session->open(), BankStatus::invalid);
}

TEST(BankSession, FailedReadAndMissingBufferAreReported) {
  BankBuilder bank;
  bank.add(pcm_format(1, 8000, 8), {});
  bank.add(pcm_format(1, 8000, 8), Bytes(kMaxCopyChunk + 10, 7));
  FakeBank faulty = FakeBank::of(bank.build());
  // The second piece of data is past the fault; the read-ahead may hold
  // the first.
  faulty.fail_reads_from = bank.record_position(1) + 22 + kMaxCopyChunk;
  Opened opened(faulty);
  ASSERT_EQ(opened.session->open(), BankStatus::ok);
  Bytes wav;
  std::vector<long> pieces;
  EXPECT_FALSE(opened.read_wav(1, &wav, &pieces));
  EXPECT_LT(wav.size(), bank.wav(1).size());

  Opened starved(FakeBank::of(bank.build()), no_memory);
  ASSERT_EQ(starved.session->open(), BankStatus::ok);
  uint64_t size = 0;
  // A sample without data needs no buffer.
  EXPECT_EQ(starved.session->begin_wav(0, &size), ExtractStatus::done);
  // A sample with data needs the buffer, and this allocator gives none.
  EXPECT_EQ(starved.session->begin_wav(1, &size), ExtractStatus::no_memory);
}

// Every frame of sample `index` as the session decodes it, piece by piece.
std::vector<float> decoded(BankSession& session, uint32_t index,
                           DecodeStatus* decode, long* last) {
  DecodePlan plan;
  EXPECT_EQ(session.begin_decode(index, decode, &plan), ExtractStatus::done);
  std::vector<float> frames;
  const float* piece = nullptr;
  // Each piece brings *last frames of plan.channels floats each.
  while ((*last = session.next_frames(&piece)) > 0)
    frames.insert(frames.end(), piece, piece + *last * plan.channels);
  return frames;
}

TEST(BankSession, DecodesPieceByPieceWhatTheDecoderMakesOfTheWholeData) {
  // MS ADPCM stereo in blocks of 512 bytes, over several pieces and with a
  // short last block; 16-bit PCM over two pieces and an odd byte.
  Bytes adpcm(BankSession::kDecodePiece * 2 + 700);
  // The buffer holds 2 * 262144 + 700 = 524988 bytes: 1025 blocks of 512 and a tail of 188.
  for (size_t i = 0; i < adpcm.size(); i++)
    adpcm[i] = static_cast<unsigned char>(i * 7919 >> 3);
  Bytes pcm(BankSession::kDecodePiece + 1001, 0x11);
  BankBuilder bank;
  bank.add(format_block(2, 2, 22050, 512, 4), adpcm)
      .add(pcm_format(1, 8000, 16), pcm)
      .add(format_block(0x1234, 1, 8000, 1, 8), Bytes(10))
      .add(format_block(1, 2, 8000, 2, 16), Bytes(10));
  Opened opened(FakeBank::of(bank.build()));
  ASSERT_EQ(opened.session->open(), BankStatus::ok);
  // A stereo MS ADPCM block's 14-byte header yields 2 frames and each further byte one, so a full
  // block gives 500 frames and the tail 2 + 174. The PCM's 263145 bytes give 131572 two-byte
  // frames; the odd byte gives none. An unknown tag, and a 2-byte alignment for stereo 16-bit,
  // yield no frames.
  const struct {
    const char* what;
    DecodeStatus status;
    uint64_t frames;
  } cases[] = {
      {"MS ADPCM", DecodeStatus::ok,
       (adpcm.size() / 512) * 500 + 2 + (188 - 14)},
      {"16-bit PCM", DecodeStatus::ok, pcm.size() / 2},
      {"an unknown tag", DecodeStatus::no_decoder, 0},
      {"a block alignment that does not fit", DecodeStatus::bad_block_align, 0},
  };
  for (uint32_t i = 0; i < 4; i++) {
    SampleDetails details{};
    // The verdict check gives must match the one begin_decode gives.
    ASSERT_EQ(opened.session->check(i, &details), ExtractStatus::done);
    EXPECT_EQ(details.decode, cases[i].status) << cases[i].what;
    DecodeStatus decode;
    long last = 0;
    const std::vector<float> frames =
        decoded(*opened.session, i, &decode, &last);
    EXPECT_EQ(decode, cases[i].status) << cases[i].what;
    // 0, not -1: the loop ended at the end of the data.
    EXPECT_EQ(last, 0) << cases[i].what;
    EXPECT_EQ(frames.size(), cases[i].frames * details.format.channels)
        << cases[i].what;
    if (decode != DecodeStatus::ok)
      continue;
    // The duration the list shows is the frames over the rate.
    EXPECT_DOUBLE_EQ(details.duration, static_cast<double>(cases[i].frames) /
                                           details.format.sample_rate)
        << cases[i].what;
    const Bytes& data = bank.data(i);
    // One decoder over the whole data gives the reference the pieces must match; the reference
    // buffer is sized by frames_for and then trimmed to what decode returned.
    SampleDecoder whole(details.plan);
    std::vector<float> expected(whole.frames_for(data.size()) *
                                details.format.channels);
    expected.resize(whole.decode(data.data(), data.size(), expected.data()) *
                    details.format.channels);
    EXPECT_EQ(frames, expected) << cases[i].what;
  }
}

TEST(BankSession, AFailedReadWhileDecodingIsReported) {
  BankBuilder bank;
  bank.add(pcm_format(1, 8000, 8), Bytes(BankSession::kDecodePiece * 3, 9));
  FakeBank faulty = FakeBank::of(bank.build());
  // With one-byte frames the data goes in pieces of kDecodePiece bytes, so the fault at the start
  // of the third piece ends the decode with -1.
  faulty.fail_reads_from =
      bank.record_position(0) + 22 + BankSession::kDecodePiece * 2;
  Opened opened(faulty);
  ASSERT_EQ(opened.session->open(), BankStatus::ok);
  DecodeStatus decode;
  long last = 0;
  decoded(*opened.session, 0, &decode, &last);
  EXPECT_EQ(last, -1);
}

}  // namespace
