#ifndef VONTRALE_WAV_WAV_FORMAT_H_
#define VONTRALE_WAV_WAV_FORMAT_H_

#include <cstdint>

// The 16-byte format block read as a WAV reader reads a format chunk. The
// tool itself never reads it: it only shows a sample's format where a
// person looks at a bank before unpacking it.
struct WavFormat {
  uint16_t tag;  // 1 PCM, 3 IEEE float, 0xFFFE extensible, ...
  uint16_t channels;
  uint32_t sample_rate;
  uint32_t bytes_per_second;
  uint16_t block_align;
  uint16_t bits_per_sample;
};

constexpr uint16_t kWavFormatPcm = 1;
constexpr uint16_t kWavFormatMsAdpcm = 2;
constexpr uint16_t kWavFormatFloat = 3;
constexpr uint16_t kWavFormatAlaw = 6;
constexpr uint16_t kWavFormatMulaw = 7;
constexpr uint16_t kWavFormatImaAdpcm = 0x11;
constexpr uint16_t kWavFormatExtensible = 0xFFFE;

WavFormat read_wav_format(const unsigned char* block);

// How long `data_length` bytes of this format play, in seconds; negative
// when the block does not tell. Formats of whole frames count frames of
// block_align bytes, as players do; others go by the byte rate.
double wav_duration(const WavFormat& format, uint32_t data_length);

#endif  // VONTRALE_WAV_WAV_FORMAT_H_
