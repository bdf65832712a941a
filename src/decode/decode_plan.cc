/*
 * Works out from a WAV format block and the length of its data how the samples are to be decoded.
 * plan_decoding picks an Encoding from the tag and bits per sample, looking at the first data
 * bytes when a 32-bit extensible format could be integer or float. It checks channels, rate and
 * block alignment and counts frames per block and in all; decode_failure turns a failed status
 * into its message.
 */
#include "decode/decode_plan.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/little_endian.h"

namespace {

// Decoded exactly as IMA ADPCM: has_decoder and encoding_of accept it beside kWavFormatImaAdpcm.
constexpr uint16_t kWavFormatImaAdpcmAlias = 0x69;

// Used only for messages, to tell a tag with no decoder from a known tag at bits it cannot decode.
bool has_decoder(uint16_t tag) {
  switch (tag) {
    case kWavFormatPcm:
    case kWavFormatFloat:
    case kWavFormatAlaw:
    case kWavFormatMulaw:
    case kWavFormatMsAdpcm:
    case kWavFormatImaAdpcm:
    case kWavFormatImaAdpcmAlias:
    case kWavFormatExtensible:
      return true;
    default:
      return false;
  }
}

// Bits rounded up to whole bytes: 12 bits take 2, 20 take 3.
uint32_t container_bytes(uint16_t bits) {
  return (bits + 7u) / 8u;
}

Encoding integer_pcm(uint16_t bits) {
  switch (container_bytes(bits)) {
    case 1:
      return Encoding::pcm_u8;
    case 2:
      return Encoding::pcm_s16;
    case 3:
      return Encoding::pcm_s24;
    case 4:
      return Encoding::pcm_s32;
    default:
      return Encoding::none;
  }
}

// The encoding a tag and size of sample name, before the block's sizes are
// checked; `none` where there is no decoder.
Encoding encoding_of(const WavFormat& format, const unsigned char* head,
                     size_t head_length, bool* inferred) {
  const uint16_t bits = format.bits_per_sample;
  *inferred = false;
  switch (format.tag) {
    case kWavFormatPcm:
      return bits == 0 ? Encoding::none : integer_pcm(bits);
    case kWavFormatFloat:
      return bits == 32   ? Encoding::float32
             : bits == 64 ? Encoding::float64
                          : Encoding::none;
    case kWavFormatAlaw:
      return bits == 8 ? Encoding::alaw : Encoding::none;
    case kWavFormatMulaw:
      return bits == 8 ? Encoding::mulaw : Encoding::none;
    case kWavFormatMsAdpcm:
      // Its layout is defined for mono and stereo only.
      return bits == 4 && format.channels <= 2 ? Encoding::ms_adpcm
                                               : Encoding::none;
    case kWavFormatImaAdpcm:
    case kWavFormatImaAdpcmAlias:
      return bits == 4 ? Encoding::ima_adpcm : Encoding::none;
    case kWavFormatExtensible:
      *inferred = true;
      // The extensible subformat is not read: 8, 16 and 24 bits are taken as integer PCM, and 32
      // bits is settled by looking at the data.
      if (bits == 8 || bits == 16 || bits == 24)
        return integer_pcm(bits);
      if (bits == 32)
        return reads_as_float(head, head_length) ? Encoding::float32
                                                 : Encoding::pcm_s32;
      return Encoding::none;
    default:
      return Encoding::none;
  }
}

// Bytes per sample of one channel, used to check a non-ADPCM block alignment.
uint32_t sample_bytes(Encoding encoding, uint16_t bits) {
  switch (encoding) {
    case Encoding::float32:
      return 4;
    case Encoding::float64:
      return 8;
    case Encoding::alaw:
    case Encoding::mulaw:
      return 1;
    default:
      return container_bytes(bits);
  }
}

// Bytes of an ADPCM block's header, for all its channels.
uint32_t adpcm_header_bytes(Encoding encoding, uint16_t channels) {
  return (encoding == Encoding::ms_adpcm ? 7u : 4u) * channels;
}

// Frames in an ADPCM block of `bytes`, short or whole, with the header holding the first frame
// (IMA) or two (MS). A 256-byte mono block gives 2 + 249 * 2 = 500 for MS and 1 + 252 / 4 * 8 =
// 505 for IMA; part of a 4-byte IMA group counts nothing.
uint64_t adpcm_frames(Encoding encoding, uint16_t channels, uint64_t bytes) {
  const uint64_t header = adpcm_header_bytes(encoding, channels);
  if (bytes < header)
    return 0;
  if (encoding == Encoding::ms_adpcm)
    return 2 + (bytes - header) * 2 / channels;
  // IMA: after the header, each channel in turn has 4 bytes of 8 samples.
  return 1 + (bytes - header) / (4u * channels) * 8;
}

}  // namespace

// Counts the 4-byte words that read as zero or as a finite float of magnitude between 1e-7 and 8,
// and says float when at least nine in ten do, e.g. 18 of 20. Fewer than 4 bytes give false; bytes
// past the last whole word are ignored.
bool reads_as_float(const unsigned char* data, size_t length) {
  const size_t words = length / 4;
  if (words == 0)
    return false;
  size_t plausible = 0;
  for (size_t i = 0; i < words; i++) {
    const uint32_t bits = load_u32_le(data + 4 * i);
    float value;
    std::memcpy(&value, &bits, 4);
    const float size = std::fabs(value);
    if (value == 0 || (std::isfinite(value) && size >= 1e-7f && size <= 8))
      plausible++;
  }
  return plausible * 10 >= words * 9;
}

DecodeStatus plan_decoding(const WavFormat& format, uint32_t data_length,
                           const unsigned char* head, size_t head_length,
                           DecodePlan* plan) {
  *plan = DecodePlan{};
  // The plan is reset, and its format fields are filled before any check, so they are set even
  // when a failure is returned.
  plan->encoding = encoding_of(format, head, head_length, &plan->inferred);
  plan->channels = format.channels;
  plan->sample_rate = format.sample_rate;
  plan->block_bytes = format.block_align;
  // The checks run in this order, so an unknown tag is reported even when channels or rate are
  // also 0.
  if (plan->encoding == Encoding::none)
    return DecodeStatus::no_decoder;
  if (format.channels == 0)
    return DecodeStatus::no_channels;
  if (format.sample_rate == 0)
    return DecodeStatus::no_sample_rate;
  if (plan->encoding == Encoding::ms_adpcm ||
      plan->encoding == Encoding::ima_adpcm) {
    // For stereo both layouts need at least 16 bytes: MS 14 + 2, IMA 8 + 8.
    const uint32_t header = adpcm_header_bytes(plan->encoding, format.channels);
    // A block must hold its header and at least one byte of each channel's
    // samples; IMA's come in 4-byte groups per channel.
    const uint32_t least = plan->encoding == Encoding::ms_adpcm
                               ? header + format.channels
                               : header + 4u * format.channels;
    if (format.block_align < least)
      return DecodeStatus::block_too_small;
    plan->frames_per_block = static_cast<uint32_t>(
        adpcm_frames(plan->encoding, format.channels, format.block_align));
  } else {
    // A non-ADPCM block is exactly one frame, such as 2 channels of 24-bit samples in 6 bytes.
    if (format.block_align !=
        uint32_t{format.channels} *
            sample_bytes(plan->encoding, format.bits_per_sample))
      return DecodeStatus::bad_block_align;
    plan->frames_per_block = 1;
  }
  plan->frames = frames_in(*plan, data_length);
  return DecodeStatus::ok;
}

// Whole blocks times frames per block, plus for ADPCM the frames a short last block holds. An IMA
// mono plan of 256-byte, 505-frame blocks turns 600 bytes into 2 * 505 + (1 + 84 / 4 * 8) = 1179
// frames. For PCM, bytes past the last whole frame are dropped.
uint64_t frames_in(const DecodePlan& plan, uint64_t length) {
  if (plan.block_bytes == 0)
    return 0;
  const uint64_t blocks = length / plan.block_bytes;
  uint64_t frames = blocks * plan.frames_per_block;
  if (plan.frames_per_block > 1)
    frames +=
        adpcm_frames(plan.encoding, plan.channels, length % plan.block_bytes);
  return frames;
}

// Returns an empty string for ok; each failure names the numbers from the format block that caused
// it.
std::string decode_failure(DecodeStatus status, const WavFormat& format) {
  char text[160];
  switch (status) {
    case DecodeStatus::ok:
      return std::string();
    case DecodeStatus::no_decoder:
      if (!has_decoder(format.tag)) {
        std::snprintf(text, sizeof text, "no decoder for format 0x%04x",
                      format.tag);
      } else {
        std::snprintf(text, sizeof text,
                      "no decoder for format 0x%04x at %u bits", format.tag,
                      unsigned{format.bits_per_sample});
      }
      break;
    case DecodeStatus::no_channels:
      std::snprintf(text, sizeof text, "the format block gives 0 channels");
      break;
    case DecodeStatus::no_sample_rate:
      std::snprintf(text, sizeof text, "the format block gives a rate of 0 Hz");
      break;
    case DecodeStatus::bad_block_align:
      std::snprintf(text, sizeof text,
                    "a block alignment of %u bytes does not fit %u-bit "
                    "samples in %u channels",
                    unsigned{format.block_align},
                    unsigned{format.bits_per_sample},
                    unsigned{format.channels});
      break;
    case DecodeStatus::block_too_small:
      std::snprintf(text, sizeof text,
                    "a block alignment of %u bytes is too small for an ADPCM "
                    "block of %u channels",
                    unsigned{format.block_align}, unsigned{format.channels});
      break;
  }
  return text;
}
