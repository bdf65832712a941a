#ifndef VONTRALE_DECODE_ADPCM_H_
#define VONTRALE_DECODE_ADPCM_H_

#include <cstddef>
#include <cstdint>

// The two ADPCM layouts a WAV file names, one block at a time, as 16-bit
// samples interleaved by channel. A block may be short (the data's last):
// each decodes what its bytes hold and returns the frames written, 0 where
// not even the header is whole.

// Microsoft ADPCM (tag 2): the seven standard coefficient pairs, since a
// 16-byte format block carries none.
size_t decode_ms_adpcm_block(const unsigned char* block, size_t length,
                             uint16_t channels, int16_t* out);

// IMA ADPCM as WAV lays it out (tag 0x11): after each channel's header,
// 4-byte groups of 8 samples, channel after channel.
size_t decode_ima_adpcm_block(const unsigned char* block, size_t length,
                              uint16_t channels, int16_t* out);

#endif  // VONTRALE_DECODE_ADPCM_H_
