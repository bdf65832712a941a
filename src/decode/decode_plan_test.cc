/*
 * Checks plan_decoding against a table of formats, each row giving the encoding and frame count it
 * should plan, or the status it should fail with. A second test checks the float-or-integer guess
 * for 32-bit extensible data, using sample words it builds. A third checks the sentence
 * decode_failure gives for each status.
 */
#include "decode/decode_plan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

WavFormat format(uint16_t tag, uint16_t channels, uint16_t block_align,
                 uint16_t bits, uint32_t rate = 8000) {
  // The byte rate is derived as rate times alignment, e.g. 8000 * 4 = 32000 for 16-bit stereo, so
  // it always agrees with the other fields; the rate parameter lets the no-rate row pass 0.
  return WavFormat{tag, channels, rate, rate * block_align, block_align, bits};
}

TEST(DecodePlan, EachFormatItsEncodingAndFramesOrItsReason) {
  const struct {
    const char* what;
    WavFormat format;
    uint32_t data_length;
    DecodeStatus status;
    Encoding encoding;
    // Plain formats count only whole frames: 103 bytes of 16-bit stereo at 4 bytes a frame give
    // 25, and the last 3 bytes are dropped. An MS ADPCM tail of 6 bytes, short of its 7-byte mono
    // header, adds no frames, so that row stays at 500.
    uint64_t frames;
  } cases[] = {
      {"8-bit PCM", format(1, 1, 1, 8), 100, DecodeStatus::ok, Encoding::pcm_u8,
       100},
      {"16-bit stereo, a partial frame dropped", format(1, 2, 4, 16), 103,
       DecodeStatus::ok, Encoding::pcm_s16, 25},
      {"24-bit", format(1, 2, 6, 24), 60, DecodeStatus::ok, Encoding::pcm_s24,
       10},
      {"32-bit", format(1, 1, 4, 32), 40, DecodeStatus::ok, Encoding::pcm_s32,
       10},
      {"12 bits in 16", format(1, 1, 2, 12), 40, DecodeStatus::ok,
       Encoding::pcm_s16, 20},
      {"float", format(3, 1, 4, 32), 40, DecodeStatus::ok, Encoding::float32,
       10},
      {"double", format(3, 2, 16, 64), 40, DecodeStatus::ok, Encoding::float64,
       2},
      {"A-law", format(6, 1, 1, 8), 9, DecodeStatus::ok, Encoding::alaw, 9},
      {"µ-law", format(7, 2, 2, 8), 9, DecodeStatus::ok, Encoding::mulaw, 4},
      // 2 + (256 - 7) * 2 = 500 a block; the last, 107 bytes: 2 + 200.
      {"MS ADPCM, last block short", format(2, 1, 256, 4), 3 * 256 + 107,
       DecodeStatus::ok, Encoding::ms_adpcm, 3 * 500 + 202},
      // Stereo: 2 + (512 - 14) = 500 a block.
      {"MS ADPCM stereo", format(2, 2, 512, 4), 1024, DecodeStatus::ok,
       Encoding::ms_adpcm, 1000},
      {"MS ADPCM, a last block shorter than its header", format(2, 1, 256, 4),
       256 + 6, DecodeStatus::ok, Encoding::ms_adpcm, 500},
      // 1 + (256 - 4) / 4 * 8 = 505 a block; the last, 40 bytes: 1 + 72.
      {"IMA ADPCM, last block short", format(0x11, 1, 256, 4), 2 * 256 + 40,
       DecodeStatus::ok, Encoding::ima_adpcm, 2 * 505 + 73},
      // Stereo: 1 + (512 - 8) / 8 * 8 = 505 a block.
      {"IMA ADPCM stereo, tag 0x69", format(0x69, 2, 512, 4), 512,
       DecodeStatus::ok, Encoding::ima_adpcm, 505},
      {"extensible 16-bit", format(0xFFFE, 2, 4, 16), 40, DecodeStatus::ok,
       Encoding::pcm_s16, 10},
      {"extensible 24-bit", format(0xFFFE, 1, 3, 24), 30, DecodeStatus::ok,
       Encoding::pcm_s24, 10},
      {"unknown tag", format(0x1234, 1, 1, 8), 10, DecodeStatus::no_decoder,
       Encoding::none, 0},
      {"float at 16 bits", format(3, 1, 2, 16), 10, DecodeStatus::no_decoder,
       Encoding::none, 0},
      {"MS ADPCM in 3 channels", format(2, 3, 256, 4), 256,
       DecodeStatus::no_decoder, Encoding::none, 0},
      {"no channels", format(1, 0, 2, 16), 10, DecodeStatus::no_channels,
       Encoding::pcm_s16, 0},
      {"no rate", format(1, 1, 2, 16, 0), 10, DecodeStatus::no_sample_rate,
       Encoding::pcm_s16, 0},
      {"alignment of a mono block for stereo", format(1, 2, 2, 16), 10,
       DecodeStatus::bad_block_align, Encoding::pcm_s16, 0},
      {"alignment 0", format(1, 1, 0, 8), 10, DecodeStatus::bad_block_align,
       Encoding::pcm_u8, 0},
      {"MS ADPCM block of its header alone", format(2, 2, 14, 4), 100,
       DecodeStatus::block_too_small, Encoding::ms_adpcm, 0},
      {"IMA ADPCM block of 4 bytes", format(0x11, 1, 4, 4), 100,
       DecodeStatus::block_too_small, Encoding::ima_adpcm, 0},
  };
  for (const auto& c : cases) {
    DecodePlan plan;
    // No head bytes are passed, so no row may be a 32-bit extensible block; the next test covers
    // those.
    EXPECT_EQ(plan_decoding(c.format, c.data_length, nullptr, 0, &plan),
              c.status)
        << c.what;
    // The encoding is compared even on failure. The rows show it is already set when the channel,
    // rate or alignment checks fail, and stays none when no decoder is found.
    EXPECT_EQ(plan.encoding, c.encoding) << c.what;
    if (c.status == DecodeStatus::ok) {
      EXPECT_EQ(plan.frames, c.frames) << c.what;
    }
    // inferred must be set exactly for the extensible tag, in failing rows as well.
    EXPECT_EQ(plan.inferred, c.format.tag == 0xFFFE) << c.what;
  }
}

// Lays each word out little-endian, low byte first, as WAV data holds it.
std::vector<unsigned char> words(const std::vector<uint32_t>& values) {
  std::vector<unsigned char> bytes;
  for (uint32_t v : values)
    for (int i = 0; i < 4; i++)
      bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
  return bytes;
}

uint32_t float_bits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  return bits;
}

TEST(DecodePlan, ThirtyTwoBitExtensibleIsFloatWhereItsDataReadsAsFloat) {
  std::vector<uint32_t> floats, integers, quiet_integers;
  for (int i = 0; i < 1000; i++) {
    // Levels run from -0.5 to 0.495 in steps of 0.005, in a scrambled order: i = 1 gives (37 -
    // 100) * 0.5 / 100 = -0.315. As integers at 2e9 that is about -630 million; at 3e4 it is
    // -9450.
    const float level = 0.5f * static_cast<float>(((i * 37) % 200) - 100) / 100;
    floats.push_back(float_bits(level));
    integers.push_back(
        static_cast<uint32_t>(static_cast<int32_t>(level * 2e9f)));
    quiet_integers.push_back(
        static_cast<uint32_t>(static_cast<int32_t>(level * 3e4f)));
  }
  // A mono 32-bit extensible block: only the head's bytes can decide between float32 and pcm_s32.
  const WavFormat extensible = format(0xFFFE, 1, 4, 32);
  const struct {
    const char* what;
    std::vector<unsigned char> data;
    Encoding encoding;
  } cases[] = {
      {"float samples", words(floats), Encoding::float32},
      {"integer samples at full scale", words(integers), Encoding::pcm_s32},
      {"quiet integer samples", words(quiet_integers), Encoding::pcm_s32},
      {"silence", std::vector<unsigned char>(400, 0), Encoding::float32},
      {"nothing to look at", {}, Encoding::pcm_s32},
  };
  for (const auto& c : cases) {
    DecodePlan plan;
    // The data length stays 4000 while the head varies, from 4000 bytes of words down to none. An
    // empty head plans pcm_s32, and 400 zero bytes plan float32.
    ASSERT_EQ(
        plan_decoding(extensible, 4000, c.data.data(), c.data.size(), &plan),
        DecodeStatus::ok)
        << c.what;
    EXPECT_EQ(plan.encoding, c.encoding) << c.what;
    EXPECT_TRUE(plan.inferred) << c.what;
  }
}

// The text names the tag as four hex digits and adds the bits when the tag is known but its sample
// size is not. It is empty for ok.
TEST(DecodePlan, ARowSaysWhyASampleCannotBeDecoded) {
  EXPECT_EQ(decode_failure(DecodeStatus::no_decoder, format(0x1234, 1, 1, 8)),
            "no decoder for format 0x1234");
  EXPECT_EQ(decode_failure(DecodeStatus::no_decoder, format(3, 1, 2, 16)),
            "no decoder for format 0x0003 at 16 bits");
  EXPECT_EQ(decode_failure(DecodeStatus::bad_block_align, format(1, 2, 2, 16)),
            "a block alignment of 2 bytes does not fit 16-bit samples in 2 "
            "channels");
  EXPECT_EQ(decode_failure(DecodeStatus::block_too_small, format(2, 2, 14, 4)),
            "a block alignment of 14 bytes is too small for an ADPCM block of "
            "2 channels");
  EXPECT_EQ(decode_failure(DecodeStatus::no_channels, format(1, 0, 2, 16)),
            "the format block gives 0 channels");
  EXPECT_EQ(decode_failure(DecodeStatus::ok, format(1, 1, 1, 8)), "");
}

}  // namespace
