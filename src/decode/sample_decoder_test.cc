#include "decode/sample_decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "decode/peaks.h"

namespace {

using Bytes = std::vector<unsigned char>;

std::vector<float> decode_all(const WavFormat& format, const Bytes& data) {
  DecodePlan plan;
  EXPECT_EQ(plan_decoding(format, static_cast<uint32_t>(data.size()),
                          data.data(), data.size(), &plan),
            DecodeStatus::ok);
  SampleDecoder decoder(plan);
  std::vector<float> out(decoder.frames_for(data.size()) * plan.channels);
  const size_t frames = decoder.decode(data.data(), data.size(), out.data());
  out.resize(frames * plan.channels);
  return out;
}

WavFormat format(uint16_t tag, uint16_t channels, uint16_t block_align,
                 uint16_t bits) {
  return WavFormat{tag, channels, 8000, 8000u * block_align, block_align, bits};
}

TEST(SampleDecoder, EachSampleFormatAtFullScaleOne) {
  const struct {
    const char* what;
    WavFormat format;
    Bytes data;
    std::vector<float> frames;
  } cases[] = {
      {"8-bit, unsigned",
       format(1, 1, 1, 8),
       {0, 128, 255, 64},
       {-1, 0, 127 / 128.0f, -0.5f}},
      {"16-bit stereo",
       format(1, 2, 4, 16),
       {0x00, 0x80, 0xff, 0x7f},
       {-1, 32767 / 32768.0f}},
      {"24-bit",
       format(1, 1, 3, 24),
       {0x00, 0x00, 0xc0, 0xff, 0xff, 0x3f},
       {-0.5f, 4194303 / 8388608.0f}},
      {"32-bit",
       format(1, 1, 4, 32),
       {0, 0, 0, 0x80, 0, 0, 0, 0x40},
       {-1, 0.5f}},
      {"float", format(3, 1, 4, 32), {0, 0, 0xc0, 0x3f}, {1.5f}},
      {"double", format(3, 1, 8, 64), {0, 0, 0, 0, 0, 0, 0xe0, 0xbf}, {-0.5f}},
      // G.711's reference values: the smallest and largest steps of each.
      {"A-law",
       format(6, 1, 1, 8),
       {0xd5, 0x55, 0xaa, 0x2a},
       {8 / 32768.0f, -8 / 32768.0f, 32256 / 32768.0f, -32256 / 32768.0f}},
      {"µ-law",
       format(7, 1, 1, 8),
       {0xff, 0x7f, 0x80, 0x00},
       {0, 0, 32124 / 32768.0f, -32124 / 32768.0f}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(decode_all(c.format, c.data), c.frames) << c.what;
}

TEST(SampleDecoder, AdpcmBlocksFromTheirHeadersOnAndALastShortBlock) {
  // MS ADPCM, mono: predictor 0 (256, 0), delta 16, samples 100 then 200
  // (sample2 comes out first), then nibbles 0x1 and 0xF: +16 and -16 on
  // the prediction 200 * 256 / 256.
  const Bytes ms = {0, 16, 0, 200, 0, 100, 0, 0x1f};
  const std::vector<float> ms_frames = decode_all(format(2, 1, 8, 4), ms);
  const std::vector<float> ms_expected = {100, 200, 216, 216 - 16};
  ASSERT_EQ(ms_frames.size(), ms_expected.size());
  for (size_t i = 0; i < ms_expected.size(); i++)
    EXPECT_FLOAT_EQ(ms_frames[i] * 32768, ms_expected[i]) << i;

  // IMA ADPCM, mono, one whole block of 8 bytes and a last one of 4: the
  // header's predictor, then eight nibbles, low first: 0x7 at step 7 adds
  // (2 * 7 + 1) * 7 / 8 = 13.
  const Bytes ima = {10, 0, 0, 0, 0x07, 0, 0, 0,
                     // the last, short block: its header alone
                     0x20, 0, 0, 0};
  const std::vector<float> ima_frames = decode_all(format(0x11, 1, 8, 4), ima);
  ASSERT_EQ(ima_frames.size(), 10u);
  EXPECT_FLOAT_EQ(ima_frames[0] * 32768, 10);
  EXPECT_FLOAT_EQ(ima_frames[1] * 32768, 10 + 13);
  EXPECT_FLOAT_EQ(ima_frames[9] * 32768, 32);
}

TEST(SampleDecoder, ClippingAndAWildPredictorStayInRange) {
  // Predictor 200 is past the table: taken as its last pair, not read past
  // it. A huge delta drives every nibble to a rail.
  Bytes ms = {200, 0xff, 0x7f, 0xff, 0x7f, 0xff, 0x7f};
  ms.resize(64, 0x77);
  for (float value : decode_all(format(2, 1, 64, 4), ms))
    EXPECT_TRUE(value >= -1 && value <= 1) << value;
  Bytes ima = {0xff, 0x7f, 88, 0};
  ima.resize(36, 0x77);
  for (float value : decode_all(format(0x11, 1, 36, 4), ima))
    EXPECT_TRUE(value >= -1 && value <= 1) << value;
}

TEST(Peaks, EachColumnHoldsItsLowestAndHighestAtTheFullRate) {
  // 8 kHz bursts at half of full scale: one sample in eight is +0.5 or
  // -0.5, the rest silence. Any resampling below that rate drops them.
  std::vector<float> frames(8000 * 2, 0.0f);
  for (size_t i = 0; i < 8000; i += 8) {
    frames[2 * i] = 0.5f;
    frames[2 * i + 1] = -0.5f;
  }
  Peaks peaks(100, 8000);
  // Fed in uneven pieces, as the decoder hands them over.
  peaks.add(frames.data(), 1234, 2);
  peaks.add(frames.data() + 2 * 1234, 8000 - 1234, 2);
  const std::vector<float>& values = peaks.values();
  ASSERT_EQ(values.size(), 200u);
  for (size_t column = 0; column < 100; column++) {
    EXPECT_EQ(values[2 * column], -0.5f) << column;
    EXPECT_EQ(values[2 * column + 1], 0.5f) << column;
  }
  Peaks empty(10, 0);
  empty.add(frames.data(), 10, 2);
  EXPECT_EQ(empty.values(), std::vector<float>(20, 0.0f));
}

}  // namespace
