#ifndef VONTRALE_DECODE_DECODE_PLAN_H_
#define VONTRALE_DECODE_DECODE_PLAN_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "wav/wav_format.h"

// How a sample's data turns into frames of float samples, for hearing and
// seeing it: the tool itself never decodes.

enum class Encoding : uint8_t {
  none,
  pcm_u8,
  pcm_s16,
  pcm_s24,
  pcm_s32,
  float32,
  float64,
  alaw,
  mulaw,
  ms_adpcm,
  ima_adpcm,
};

enum class DecodeStatus : uint8_t {
  ok,
  no_decoder,       // a format tag, or a size of sample, with no decoder
  no_channels,      // the block gives 0 channels
  no_sample_rate,   // the block gives a rate of 0
  bad_block_align,  // the block alignment does not fit bits and channels
  block_too_small,  // an ADPCM block alignment too small for its header
};

struct DecodePlan {
  Encoding encoding = Encoding::none;
  // Extensible blocks carry no sub-format in 16 bytes: the encoding was
  // inferred from the bits, and at 32 bits from the data itself.
  bool inferred = false;
  uint16_t channels = 0;
  uint32_t sample_rate = 0;
  uint32_t block_bytes = 0;       // a frame's bytes, or an ADPCM block's
  uint32_t frames_per_block = 0;  // 1 but for ADPCM
  uint64_t frames = 0;            // what the whole data decodes to
};

// The data of a 32-bit extensible sample is taken for float when nearly
// every word of its start reads as a float of an audio level; integer
// samples read that way are tiny, huge or not numbers at all for at least
// every negative one. This many bytes of the data's start are looked at.
constexpr size_t kFloatSniffBytes = 4096;
bool reads_as_float(const unsigned char* data, size_t length);

// Plans the decoding of `data_length` bytes of this format. `head` holds
// the first `head_length` bytes of the data, at most kFloatSniffBytes,
// looked at only for a 32-bit extensible block.
DecodeStatus plan_decoding(const WavFormat& format, uint32_t data_length,
                           const unsigned char* head, size_t head_length,
                           DecodePlan* plan);

// Frames that `length` bytes of data decode to: whole blocks, and for
// ADPCM what a last, short block holds.
uint64_t frames_in(const DecodePlan& plan, uint64_t length);

// Why a sample cannot be decoded, as a row of the page says it.
std::string decode_failure(DecodeStatus status, const WavFormat& format);

#endif  // VONTRALE_DECODE_DECODE_PLAN_H_
