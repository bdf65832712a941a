/*
 * Reads a sample's 16-byte format block field by field, little-endian, and estimates from it how
 * many seconds a length of data plays. Formats with whole frames are counted in frames; all others
 * go by the byte rate.
 */
#include "wav/wav_format.h"

#include "common/little_endian.h"

namespace {

// Formats whose data is whole frames of block_align bytes each.
bool counts_frames(uint16_t tag) {
  return tag == kWavFormatPcm || tag == kWavFormatFloat ||
         tag == kWavFormatAlaw || tag == kWavFormatMulaw ||
         tag == kWavFormatExtensible;
}

}  // namespace

WavFormat read_wav_format(const unsigned char* block) {
  WavFormat format;
  format.tag = load_u16_le(block);                   // wFormatTag
  format.channels = load_u16_le(block + 2);          // nChannels
  format.sample_rate = load_u32_le(block + 4);       // nSamplesPerSec
  format.bytes_per_second = load_u32_le(block + 8);  // nAvgBytesPerSec
  format.block_align = load_u16_le(block + 12);      // nBlockAlign
  format.bits_per_sample = load_u16_le(block + 14);  // wBitsPerSample
  return format;
}

double wav_duration(const WavFormat& format, uint32_t data_length) {
  if (counts_frames(format.tag) && format.block_align > 0 &&
      format.sample_rate > 0) {
    // Integer division drops a cut frame: 88203 bytes in 4-byte frames are 22050 frames, which is
    // 1.0 s at 22050 Hz.
    return static_cast<double>(data_length / format.block_align) /
           format.sample_rate;
  }
  if (format.bytes_per_second > 0)
    return static_cast<double>(data_length) / format.bytes_per_second;
  return -1;
}
