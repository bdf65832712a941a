/*
 * Checks that read_wav_format takes each field from its place in the block, and that wav_duration
 * chooses frames or the byte rate as the tag and the fields allow.
 */
#include "wav/wav_format.h"

#include <gtest/gtest.h>

#include "bank_builder.h"

namespace {

// Lays the six fields out little-endian in the block's order, 16 bytes in all.
Bytes block(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t per_second,
            uint16_t align, uint16_t bits) {
  Bytes bytes;
  auto u16 = [&](uint16_t v) {
    bytes.push_back(static_cast<unsigned char>(v));
    bytes.push_back(static_cast<unsigned char>(v >> 8));
  };
  u16(tag);
  u16(channels);
  append_u32_le(bytes, rate);
  append_u32_le(bytes, per_second);
  u16(align);
  u16(bits);
  return bytes;
}

TEST(WavFormat, ReadsTheFieldsInTheStandardsOrder) {
  Bytes bytes = block(0xFFFE, 6, 96000, 1728000, 18, 24);
  WavFormat format = read_wav_format(bytes.data());
  EXPECT_EQ(format.tag, 0xFFFE);
  EXPECT_EQ(format.channels, 6);
  EXPECT_EQ(format.sample_rate, 96000u);
  EXPECT_EQ(format.bytes_per_second, 1728000u);
  EXPECT_EQ(format.block_align, 18);
  EXPECT_EQ(format.bits_per_sample, 24);
}

TEST(WavFormat, DurationWhereTheBlockTellsIt) {
  // Float counts frames and ignores its byte rate of 1: 96000 / 4 / 48000 = 0.5 s. ADPCM is not a
  // frame format, so 11155 bytes at 11155 per second give 1.0 s. PCM without block_align and PCM
  // at 0 Hz both fall back to the byte rate, which is 0 in the last case, giving -1.
  const struct {
    const char* what;
    Bytes block;
    uint32_t length;
    double seconds;
  } cases[] = {
      {"8-bit mono", block(1, 1, 8000, 8000, 1, 8), 8000, 1.0},
      {"16-bit stereo, a frame cut short", block(1, 2, 22050, 88200, 4, 16),
       88203, 22050.0 / 22050},
      {"float by frames, whatever the byte rate says",
       block(3, 1, 48000, 1, 4, 32), 96000, 0.5},
      {"ADPCM by the byte rate", block(2, 1, 22050, 11155, 512, 4), 11155, 1.0},
      {"unknown tag by the byte rate", block(0x55, 2, 44100, 16000, 1, 0), 4000,
       0.25},
      {"PCM without a block alignment", block(1, 1, 8000, 4000, 0, 8), 2000,
       0.5},
      {"nothing to go by", block(0x55, 1, 8000, 0, 0, 0), 100, -1},
      {"PCM at 0 Hz", block(1, 1, 0, 0, 1, 8), 100, -1},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(wav_duration(read_wav_format(c.block.data()), c.length),
                     c.seconds)
        << c.what;
  }
}

}  // namespace
