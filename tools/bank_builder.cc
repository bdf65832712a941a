/*
 * Lays out sample banks byte by byte: an 8-byte header of format id and count, one 32-bit
 * little-endian offset per sample, then each record as its format block, two filler bytes, a
 * 32-bit data length and the data. BankBuilder keeps samples in the order of add(). build() takes
 * offsets from record_position(), which counts the same sizes record_bytes() emits, so the two
 * must change together. wav_file() gives the expected WAV file for a sample, and demo_bank() makes
 * the demo tones.
 */
#include "bank_builder.h"

#include <filesystem>
#include <fstream>

namespace {

void append_u16_le(Bytes& bytes, uint16_t value) {
  bytes.push_back(static_cast<unsigned char>(value));
  bytes.push_back(static_cast<unsigned char>(value >> 8));
}

void append_text(Bytes& bytes, const char* text) {
  for (; *text; ++text)
    bytes.push_back(static_cast<unsigned char>(*text));
}

void append(Bytes& bytes, const Bytes& more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
}

// An 8-bit unsigned PCM triangle tone with a linear fade in and out, in
// integers only, so the bank comes out the same on every machine.
Bytes tone(uint32_t sample_rate, uint32_t frequency, uint32_t frames) {
  Bytes data;
  // fade is an eighth of the frames: for 1600 frames, 200 ramp up and 200 ramp down.
  const uint32_t fade = frames / 8;
  for (uint32_t n = 0; n < frames; ++n) {
    // One period spans 4 * sample_rate phase units, so quarter is a quarter period. For rate 8000,
    // frequency 523 and n=1, phase is 2092, wave is -5908 and level is -73.
    uint32_t phase = (n * frequency * 4) % (sample_rate * 4);  // 4 = a period
    int64_t quarter = sample_rate;
    int64_t wave = phase < 2 * quarter ? int64_t(phase) - quarter
                                       : 3 * quarter - int64_t(phase);
    int64_t level = 100 * wave / quarter;  // -100 .. 100
    // edge is the distance to the nearer end, capped at fade, so the level is scaled by 0 at the
    // first and last frames and by 1 in the middle.
    uint32_t edge = n < fade                ? n
                    : frames - 1 - n < fade ? frames - 1 - n
                                            : fade;
    level = level * edge / fade;
    // 128 is the midpoint of unsigned 8-bit PCM, so the bytes stay within 28 to 228.
    data.push_back(static_cast<unsigned char>(128 + level));
  }
  return data;
}

}  // namespace

void put_u32_le(Bytes& bytes, size_t position, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes[position + i] = static_cast<unsigned char>(value >> (8 * i));
  }
}

void append_u32_le(Bytes& bytes, uint32_t value) {
  bytes.resize(bytes.size() + 4);
  put_u32_le(bytes, bytes.size() - 4, value);
}

Bytes pcm_format(uint16_t channels, uint32_t sample_rate,
                 uint16_t bits_per_sample) {
  // block_align is the bytes per frame: 2 channels of 16 bits give 4.
  uint16_t block_align = static_cast<uint16_t>(channels * bits_per_sample / 8);
  return format_block(1, channels, sample_rate, block_align, bits_per_sample);
}

Bytes format_block(uint16_t tag, uint16_t channels, uint32_t sample_rate,
                   uint16_t block_align, uint16_t bits_per_sample) {
  Bytes format;
  append_u16_le(format, tag);
  append_u16_le(format, channels);
  append_u32_le(format, sample_rate);
  // The byte rate is derived, not passed in: 22050 Hz with alignment 4 gives 88200.
  append_u32_le(format, sample_rate * block_align);  // bytes per second
  append_u16_le(format, block_align);
  append_u16_le(format, bits_per_sample);
  return format;
}

BankBuilder& BankBuilder::add(const Bytes& format, const Bytes& data) {
  samples_.push_back({format, data});
  return *this;
}

uint32_t BankBuilder::record_position(size_t index) const {
  // The first record follows the header and the 4-byte table entries. Each record takes 22 bytes
  // (16 format, 2 filler, 4 length) plus its data, which assumes 16-byte formats. Two 40-byte
  // samples sit at 16 and 78.
  size_t position = 8 + 4 * samples_.size();
  for (size_t i = 0; i < index; ++i) {
    position += 22 + samples_[i].data.size();
  }
  return static_cast<uint32_t>(position);
}

Bytes bank_header(uint32_t format_id, uint32_t count) {
  Bytes header;
  append_u32_le(header, format_id);
  append_u32_le(header, count);
  return header;
}

Bytes record_bytes(const Bytes& format, const Bytes& data,
                   unsigned char filler) {
  Bytes record = format;
  record.push_back(filler);
  record.push_back(filler);
  append_u32_le(record, static_cast<uint32_t>(data.size()));
  append(record, data);
  return record;
}

Bytes BankBuilder::build(unsigned char filler) const {
  // Format id 1 is written. The offset loop and the record loop must visit samples_ in the same
  // order.
  Bytes bank = bank_header(1, static_cast<uint32_t>(samples_.size()));
  for (size_t i = 0; i < samples_.size(); ++i) {
    append_u32_le(bank, record_position(i));
  }
  for (const Sample& sample : samples_) {
    append(bank, record_bytes(sample.format, sample.data, filler));
  }
  return bank;
}

Bytes wav_file(const Bytes& format, const Bytes& data) {
  Bytes wav;
  append_text(wav, "RIFF");
  // 36 covers "WAVE", the 8+16 byte fmt chunk and the 8-byte data chunk header, making the RIFF
  // size the file length less 8.
  append_u32_le(wav, static_cast<uint32_t>(36 + data.size()));
  append_text(wav, "WAVE");
  append_text(wav, "fmt ");
  // The fmt length is fixed at 16, so format must be exactly 16 bytes for the file to agree with
  // its own header.
  append_u32_le(wav, 16);
  append(wav, format);
  append_text(wav, "data");
  append_u32_le(wav, static_cast<uint32_t>(data.size()));
  append(wav, data);
  return wav;
}

bool write_file(const std::string& path, const Bytes& bytes) {
  // Paths are UTF-8, on Windows too, where a narrow path would go through
  // the ANSI code page.
  std::ofstream out(std::filesystem::u8path(path),
                    std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  // close() flushes first, so a failed open, write or flush all yield false here.
  return static_cast<bool>(out);
}

Bytes BankBuilder::wav(size_t index) const {
  return wav_file(format(index), data(index));
}

BankBuilder demo_bank() {
  const uint32_t rate = 8000;
  BankBuilder bank;
  // C5, E5, G5 and C6, a fifth of a second each.
  for (uint32_t frequency : {523u, 659u, 784u, 1047u}) {
    bank.add(pcm_format(1, rate, 8), tone(rate, frequency, rate / 5));
  }
  return bank;
}
