#include "decode/adpcm.h"

#include <algorithm>
#include <climits>

#include "common/little_endian.h"

namespace {

int16_t clamp16(int value) {
  return static_cast<int16_t>(std::clamp(value, -32768, 32767));
}

int16_t load_s16(const unsigned char* bytes) {
  return static_cast<int16_t>(load_u16_le(bytes));
}

// -- Microsoft ADPCM -----------------------------------------------------

constexpr int kMsCoefficients[7][2] = {{256, 0},   {512, -256}, {0, 0},
                                       {192, 64},  {240, 0},    {460, -208},
                                       {392, -232}};
constexpr int kMsAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                                   768, 614, 512, 409, 307, 230, 230, 230};

struct MsChannel {
  int coefficient1, coefficient2, delta, sample1, sample2;

  int16_t expand(unsigned nibble) {
    const int signed_nibble =
        nibble & 8 ? static_cast<int>(nibble) - 16 : static_cast<int>(nibble);
    // Integer division, which truncates towards zero, as the reference
    // decoder divides.
    const int predicted =
        (sample1 * coefficient1 + sample2 * coefficient2) / 256;
    const int16_t sample = clamp16(predicted + signed_nibble * delta);
    sample2 = sample1;
    sample1 = sample;
    delta = static_cast<int>(
        (static_cast<int64_t>(kMsAdaptation[nibble]) * delta) >> 8);
    delta = std::clamp(delta, 16, INT_MAX / 768);
    return sample;
  }
};

// -- IMA ADPCM ---------------------------------------------------------------

constexpr int kImaSteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,
    19,    21,    23,    25,    28,    31,    34,    37,    41,    45,
    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,
    337,   371,   408,   449,   494,   544,   598,   658,   724,   796,
    876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,
    5894,  6484,  7132,  7845,  8630,  9493,  10442, 11487, 12635, 13899,
    15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr int kImaIndexMoves[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

struct ImaChannel {
  int predictor, step_index;

  int16_t expand(unsigned nibble) {
    const int step = kImaSteps[step_index];
    // (magnitude + 1/2) steps, over 4: the exact form of the reference's
    // sum of shifted steps, which ffmpeg decodes by too.
    const int difference = ((2 * static_cast<int>(nibble & 7) + 1) * step) >> 3;
    predictor =
        clamp16(nibble & 8 ? predictor - difference : predictor + difference);
    step_index = std::clamp(step_index + kImaIndexMoves[nibble & 7], 0, 88);
    return static_cast<int16_t>(predictor);
  }
};

}  // namespace

size_t decode_ms_adpcm_block(const unsigned char* block, size_t length,
                             uint16_t channels, int16_t* out) {
  const size_t header = 7u * channels;
  if (channels == 0 || channels > 2 || length < header)
    return 0;
  MsChannel state[2];
  for (uint16_t c = 0; c < channels; c++) {
    // A predictor past the table's end is taken as its last, never read
    // from beyond it.
    const int predictor = std::min<int>(block[c], 6);
    state[c].coefficient1 = kMsCoefficients[predictor][0];
    state[c].coefficient2 = kMsCoefficients[predictor][1];
    state[c].delta = load_s16(block + channels + 2 * c);
    state[c].sample1 = load_s16(block + 3 * channels + 2 * c);
    state[c].sample2 = load_s16(block + 5 * channels + 2 * c);
  }
  // The header's two samples come out oldest first.
  for (uint16_t c = 0; c < channels; c++)
    out[c] = static_cast<int16_t>(state[c].sample2);
  for (uint16_t c = 0; c < channels; c++)
    out[channels + c] = static_cast<int16_t>(state[c].sample1);
  size_t written = 2u * channels;
  // Each byte holds two nibbles, high first; in stereo, left then right.
  for (size_t i = header; i < length; i++) {
    out[written] = state[0].expand(block[i] >> 4);
    out[written + 1] = state[channels - 1].expand(block[i] & 15);
    written += 2;
  }
  return written / channels;
}

size_t decode_ima_adpcm_block(const unsigned char* block, size_t length,
                              uint16_t channels, int16_t* out) {
  const size_t header = 4u * channels;
  if (channels == 0 || length < header)
    return 0;
  // Channels are decoded one at a time into their places in the frames,
  // so any number of them needs no state beyond one channel's.
  const size_t groups = (length - header) / (4u * channels);
  for (uint16_t c = 0; c < channels; c++) {
    ImaChannel state{load_s16(block + 4 * c),
                     std::min<int>(block[4 * c + 2], 88)};
    int16_t* sample = out + c;
    *sample = static_cast<int16_t>(state.predictor);
    for (size_t g = 0; g < groups; g++) {
      const unsigned char* group = block + header + (g * channels + c) * 4;
      // Low nibble first.
      for (int i = 0; i < 4; i++) {
        sample += channels;
        *sample = state.expand(group[i] & 15);
        sample += channels;
        *sample = state.expand(group[i] >> 4);
      }
    }
  }
  return 1 + groups * 8;
}
