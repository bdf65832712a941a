// Writes the banks the browser page's tests open, into the folder given:
// a mixed bank of every kind of sample the page must show, the damaged
// banks of the tool's own tests, a bank of 20,000 samples, one of 20,000
// whose records lie in random order, one of long samples, and a sparse
// bank of about 2 GiB with a few real records, one of them of megabytes. With
// "--bench", the benchmark's banks instead: a folder of 100 banks of 2,000
// samples each, a bank of 128 samples of 4 MiB, and 20,000 samples of up to
// 64 KiB with their records in order and in random order.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "bank_builder.h"

namespace {

Bytes format_block(uint16_t tag, uint16_t channels, uint32_t rate,
                   uint16_t align, uint16_t bits) {
  Bytes bytes = pcm_format(channels, rate, bits);
  bytes[0] = static_cast<unsigned char>(tag);
  bytes[1] = static_cast<unsigned char>(tag >> 8);
  put_u32_le(bytes, 8, rate * align);
  bytes[12] = static_cast<unsigned char>(align);
  bytes[13] = static_cast<unsigned char>(align >> 8);
  return bytes;
}

// A tone of `frames` frames that dies away, in every channel: unsigned
// 8-bit samples, signed little-endian ones of more bytes.
Bytes tone(size_t frames, size_t channels, size_t sample_bytes) {
  Bytes data;
  data.reserve(frames * channels * sample_bytes);
  for (size_t i = 0; i < frames; ++i) {
    const double fade = 1.0 - static_cast<double>(i) / frames;
    const double wave = std::sin(static_cast<double>(i) * 0.07) * fade * 0.9;
    for (size_t c = 0; c < channels; ++c) {
      if (sample_bytes == 1) {
        data.push_back(static_cast<unsigned char>(128 + wave * 127));
        continue;
      }
      const auto value = static_cast<int32_t>(wave * 8388607);  // 24 bits
      for (size_t b = 0; b < sample_bytes; ++b) {
        const int shift =
            static_cast<int>(b) * 8 + 24 - 8 * static_cast<int>(sample_bytes);
        data.push_back(
            static_cast<unsigned char>(shift >= 0 ? value >> shift : 0));
      }
    }
  }
  return data;
}

// The same tone as 32-bit floats.
Bytes float_tone(size_t frames) {
  Bytes data;
  for (size_t i = 0; i < frames; ++i) {
    const double fade = 1.0 - static_cast<double>(i) / frames;
    const auto value =
        static_cast<float>(std::sin(static_cast<double>(i) * 0.07) * fade);
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    append_u32_le(data, bits);
  }
  return data;
}

BankBuilder mixed_bank() {
  BankBuilder bank;
  bank.add(pcm_format(1, 8000, 8), tone(8000, 1, 1));     // 1 s
  bank.add(pcm_format(1, 22050, 16), tone(11025, 1, 2));  // 0.5 s
  bank.add(pcm_format(2, 44100, 24), tone(4410, 2, 3));   // stereo 24-bit
  bank.add(format_block(3, 1, 48000, 4, 32), float_tone(24000));  // float
  bank.add(pcm_format(2, 44100, 16), tone(22050, 2, 2));  // stereo 0.5 s
  bank.add(pcm_format(1, 8000, 8), {});                   // L = 0
  Bytes odd = tone(400, 1, 2);
  odd.push_back(9);
  bank.add(pcm_format(1, 8000, 16), odd);  // odd L, a frame cut short
  bank.add(format_block(0x1234, 1, 8000, 1, 8), tone(800, 1, 1));  // unplayable
  return bank;
}

bool write_bytes(const std::string& path, const Bytes& bytes) {
  if (write_file(path, bytes))
    return true;
  std::fprintf(stderr, "can't write %s\n", path.c_str());
  return false;
}

// The 2 GiB bank: a header and table, and four records spread over it,
// the last ending near its end; the one at 1 GiB holds a few megabytes, more
// than a zip takes into memory at once. Written sparse: only the records
// take disk.
bool write_large_bank(const std::string& path) {
  const uint64_t positions[] = {0x1000, 0x7FFFFF00, 0x80000000 - 64 + 0x7000,
                                0x40000000};
  Bytes head = bank_header(1, 4);
  for (uint64_t position : positions)
    append_u32_le(head, static_cast<uint32_t>(position));
  std::ofstream bank(path, std::ios::binary | std::ios::trunc);
  auto put = [&bank](uint64_t at, const Bytes& bytes) {
    bank.seekp(static_cast<std::streamoff>(at));
    bank.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  };
  put(0, head);
  put(positions[0], record_bytes(pcm_format(1, 8000, 8), tone(4000, 1, 1)));
  put(positions[1], record_bytes(pcm_format(1, 8000, 16), tone(3000, 1, 2)));
  put(positions[2], record_bytes(pcm_format(2, 8000, 8), tone(5000, 2, 1)));
  put(positions[3], record_bytes(pcm_format(2, 44100, 16), tone(900000, 2, 2)));
  // Up to 2 GiB + 64 KiB: the bank's end lies past the last record.
  put(0x80010000 - 1, Bytes{0});
  return bank.good();
}

// 0 to count - 1 in a random order of its own for each seed.
std::vector<uint32_t> random_order(uint32_t count, uint32_t seed) {
  std::vector<uint32_t> order(count);
  for (uint32_t i = 0; i < count; ++i)
    order[i] = i;
  for (uint32_t i = count - 1; i > 0; --i) {
    seed = seed * 1103515245 + 12345;
    std::swap(order[i], order[(seed >> 8) % (i + 1)]);
  }
  return order;
}

// The bank of `samples` with their records laid out in `order`; the table
// gives sample i at entry i, as ever.
Bytes with_records_in(const BankBuilder& samples,
                      const std::vector<uint32_t>& order) {
  const auto count = static_cast<uint32_t>(samples.size());
  Bytes bytes = bank_header(1, count);
  bytes.resize(8 + 4 * count);
  for (uint32_t i : order) {
    put_u32_le(bytes, 8 + 4 * i, static_cast<uint32_t>(bytes.size()));
    const Bytes record = record_bytes(samples.format(i), samples.data(i));
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  return bytes;
}

// 20,000 short sounds of a few formats whose records lie in random order,
// as some banks keep them; the table's sample 17,000, past the first run
// the page checks in record order, is damaged (its data runs past the
// end) and its record lies first.
Bytes shuffled_bank() {
  const uint32_t count = 20000, damaged = 17000;
  BankBuilder sounds;
  for (uint32_t i = 0; i < count; ++i) {
    const uint16_t channels = 1 + i % 2, sample_bytes = 1 + (i / 2) % 2;
    sounds.add(pcm_format(channels, 8000 + 3000 * (i % 5), 8 * sample_bytes),
               tone(8 + i % 41, channels, sample_bytes));
  }
  std::vector<uint32_t> order = random_order(count, 2024);
  std::swap(*std::find(order.begin(), order.end(), damaged), order[0]);
  Bytes bytes = with_records_in(sounds, order);
  put_u32_le(bytes, 8 + 4 * count + 18, static_cast<uint32_t>(bytes.size()));
  return bytes;
}

// 20,000 samples of 256 B to 64 KiB, about 237 MB, as two banks: records
// in the table's order, and in random order.
bool write_record_order_banks(const std::string& dir) {
  BankBuilder samples;
  uint32_t state = 7;
  for (uint32_t i = 0; i < 20000; ++i) {
    state = state * 1103515245 + 12345;
    const auto size =
        static_cast<size_t>(256 * std::exp2((state >> 8) % 8192 / 1024.0));
    Bytes data(size);
    for (size_t k = 0; k < size; ++k)
      data[k] = static_cast<unsigned char>(k * 7 + i);
    samples.add(pcm_format(1, 22050, 16), data);
  }
  return write_bytes(dir + "records-in-order.sbk", samples.build()) &&
         write_bytes(dir + "records-in-random-order.sbk",
                     with_records_in(samples, random_order(20000, 99)));
}

// Banks as a game ships them: many, each of short sounds of a few rates
// and lengths; and one of long ones.
bool write_bench_banks(const std::string& dir) {
  const uint32_t rates[] = {11025, 22050, 44100};
  bool ok = true;
  for (uint32_t bank = 0; bank < 100 && ok; ++bank) {
    BankBuilder sounds;
    for (uint32_t i = 0; i < 2000; ++i)
      sounds.add(pcm_format(1, rates[(bank + i) % 3], 16),
                 tone(64 + (i * 37 + bank * 11) % 1000, 1, 2));
    char name[32];
    std::snprintf(name, sizeof name, "folder/bank%03u.sbk", bank);
    ok = write_bytes(dir + name, sounds.build());
  }
  BankBuilder long_sounds;
  for (uint32_t i = 0; i < 128; ++i)
    long_sounds.add(pcm_format(2, 44100, 16), tone(1 << 20, 2, 2));
  return ok && write_bytes(dir + "large-samples.sbk", long_sounds.build()) &&
         write_record_order_banks(dir);
}

}  // namespace

int main(int argc, char** argv) {
  const bool bench = argc == 3 && std::strcmp(argv[2], "--bench") == 0;
  if (argc != 2 && !bench) {
    std::fprintf(stderr, "usage: make_web_fixtures folder [--bench]\n");
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  if (bench)
    return write_bench_banks(dir) ? 0 : 1;
  BankBuilder mixed = mixed_bank();
  Bytes good = mixed.build();
  BankBuilder many;
  for (uint32_t i = 0; i < 20000; ++i)
    many.add(pcm_format(1, 8000, 8), tone(16 + i % 64, 1, 1));
  // Long sounds one after another, of odd lengths: 24 MiB and more, which
  // the page reads on as a stream once it has read the first 16.
  BankBuilder long_sounds;
  for (uint32_t i = 0; i < 8; ++i)
    long_sounds.add(pcm_format(2, 44100, 16), tone(786432 + 331 * i, 2, 2));

  // Damaged: a record past the end, data past the end, data too long for
  // a WAV file, each at sample 3; and banks that are no bank at all.
  Bytes record_past = good, data_past = good, too_large = good;
  put_u32_le(record_past, 8 + 4 * 3, static_cast<uint32_t>(good.size() - 10));
  put_u32_le(data_past, mixed.record_position(3) + 18,
             static_cast<uint32_t>(good.size()));
  put_u32_le(too_large, mixed.record_position(3) + 18, 0xFFFFFFFF);
  Bytes wrong_id = good;
  put_u32_le(wrong_id, 0, 2);
  Bytes random(4096);
  uint32_t state = 12345;
  for (unsigned char& byte : random) {
    state = state * 1103515245 + 12345;
    byte = static_cast<unsigned char>(state >> 16);
  }
  Bytes short_table = bank_header(1, 1000);

  bool ok = write_bytes(dir + "mixed.sbk", good) &&
            write_bytes(dir + "many.sbk", many.build()) &&
            write_bytes(dir + "long.sbk", long_sounds.build()) &&
            write_bytes(dir + "shuffled.sbk", shuffled_bank()) &&
            write_bytes(dir + "record_past_end.sbk", record_past) &&
            write_bytes(dir + "data_past_end.sbk", data_past) &&
            write_bytes(dir + "too_large.sbk", too_large) &&
            write_bytes(dir + "wrong_id.sbk", wrong_id) &&
            write_bytes(dir + "random.sbk", random) &&
            write_bytes(dir + "empty.sbk", {}) &&
            write_bytes(dir + "short_table.sbk", short_table) &&
            write_large_bank(dir + "large.sbk");
  return ok ? 0 : 1;
}
