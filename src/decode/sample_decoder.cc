/*
 * Turns raw sample bytes into floats according to the plan's encoding. ADPCM data goes block by
 * block through the block decoders into a 16-bit buffer, then is scaled to floats. Other formats
 * go one sample at a time through plain_sample. A-law and µ-law use 256-entry tables built on
 * first use.
 */
#include "decode/sample_decoder.h"

#include <cstring>
#include <vector>

#include "common/little_endian.h"
#include "decode/adpcm.h"

namespace {

constexpr float kScale16 = 1.0f / 32768;

// G.711, as the ITU's reference expands it to 16 bits.
int alaw_to_linear(unsigned char byte) {
  // e.g. 0xd5 becomes 0x80: segment 0, value 1 << 3 = 8, sign bit set, so +8.
  byte ^= 0x55;
  const int segment = (byte & 0x70) >> 4;
  int value = (byte & 0x0f) * 2 + 1;
  value = segment ? (value + 32) << (segment + 2) : value << 3;
  return byte & 0x80 ? value : -value;
}

int mulaw_to_linear(unsigned char byte) {
  // e.g. 0x80 becomes 0x7f: (15 << 3) + 132 = 252, shifted by segment 7 to 32256; the sign bit is
  // clear, so the result is 32256 - 132 = 32124.
  byte = static_cast<unsigned char>(~byte);
  const int bias = 0x84;
  int value = (((byte & 0x0f) << 3) + bias) << ((byte & 0x70) >> 4);
  return byte & 0x80 ? bias - value : value - bias;
}

struct G711Tables {
  float alaw[256], mulaw[256];
  G711Tables() {
    for (int i = 0; i < 256; i++) {
      alaw[i] = alaw_to_linear(static_cast<unsigned char>(i)) * kScale16;
      mulaw[i] = mulaw_to_linear(static_cast<unsigned char>(i)) * kScale16;
    }
  }
};

const G711Tables& g711() {
  // A function-local static, so the tables are built once, on the first call.
  static const G711Tables tables;
  return tables;
}

float load_f32(const unsigned char* bytes) {
  const uint32_t bits = load_u32_le(bytes);
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}

float load_f64(const unsigned char* bytes) {
  const uint64_t bits =
      load_u32_le(bytes) | static_cast<uint64_t>(load_u32_le(bytes + 4)) << 32;
  double value;
  std::memcpy(&value, &bits, 8);
  return static_cast<float>(value);
}

// One sample of a format without blocks.
float plain_sample(Encoding encoding, const unsigned char* at) {
  switch (encoding) {
    case Encoding::pcm_u8:
      return (at[0] - 128) * (1.0f / 128);
    case Encoding::pcm_s16:
      return static_cast<int16_t>(load_u16_le(at)) * kScale16;
    case Encoding::pcm_s24: {
      // The three bytes fill the top of a 32-bit word, so the sign comes from the third byte, and
      // scaling by 2^-31 puts full scale at 1. Bytes 00 00 c0 give -2^30, which is -0.5.
      const int32_t value =
          static_cast<int32_t>(static_cast<uint32_t>(at[0]) << 8 |
                               static_cast<uint32_t>(at[1]) << 16 |
                               static_cast<uint32_t>(at[2]) << 24);
      return static_cast<float>(value) * (1.0f / 2147483648.0f);
    }
    case Encoding::pcm_s32:
      return static_cast<float>(static_cast<int32_t>(load_u32_le(at))) *
             (1.0f / 2147483648.0f);
    case Encoding::float32:
      return load_f32(at);
    case Encoding::float64:
      return load_f64(at);
    case Encoding::alaw:
      return g711().alaw[at[0]];
    case Encoding::mulaw:
      return g711().mulaw[at[0]];
    default:
      return 0;
  }
}

}  // namespace

size_t SampleDecoder::decode(const unsigned char* data, size_t length,
                             float* out) const {
  const uint16_t channels = plan_.channels;
  if (plan_.encoding == Encoding::ms_adpcm ||
      plan_.encoding == Encoding::ima_adpcm) {
    // One block's worth of 16-bit samples, reused for every block in the piece.
    std::vector<int16_t> block(size_t{plan_.frames_per_block} * channels);
    size_t frames = 0;
    for (size_t at = 0; at < length; at += plan_.block_bytes) {
      // The last block may be short, and the block decoders are given its actual byte count.
      const size_t bytes = std::min<size_t>(plan_.block_bytes, length - at);
      const size_t decoded =
          plan_.encoding == Encoding::ms_adpcm
              ? decode_ms_adpcm_block(data + at, bytes, channels, block.data())
              : decode_ima_adpcm_block(data + at, bytes, channels,
                                       block.data());
      for (size_t i = 0; i < decoded * channels; i++)
        out[frames * channels + i] = block[i] * kScale16;
      frames += decoded;
    }
    return frames;
  }
  // A partial trailing frame is dropped. width is one sample's bytes, e.g. 4 / 2 = 2 for 16-bit
  // stereo.
  const size_t frames = length / plan_.block_bytes;
  const size_t width = plan_.block_bytes / channels;
  for (size_t i = 0; i < frames * channels; i++)
    out[i] = plain_sample(plan_.encoding, data + i * width);
  return frames;
}
