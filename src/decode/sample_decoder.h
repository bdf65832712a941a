#ifndef VONTRALE_DECODE_SAMPLE_DECODER_H_
#define VONTRALE_DECODE_SAMPLE_DECODER_H_

#include <cstddef>
#include <cstdint>

#include "decode/decode_plan.h"

// Decodes a sample's data a piece at a time into interleaved float frames,
// full scale at 1. A piece is whole blocks (frames, for formats without
// blocks), but for the data's last piece, which may end in a short block:
// ADPCM decodes what that holds, other formats drop a partial frame.
class SampleDecoder {
 public:
  explicit SampleDecoder(const DecodePlan& plan) : plan_(plan) {}

  // The most frames `length` bytes of data decode to: size `out` by it,
  // times the channels.
  uint64_t frames_for(size_t length) const { return frames_in(plan_, length); }

  // Decodes `length` bytes into `out`; returns the frames written.
  size_t decode(const unsigned char* data, size_t length, float* out) const;

 private:
  DecodePlan plan_;
};

#endif  // VONTRALE_DECODE_SAMPLE_DECODER_H_
