#include "zip/crc32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

uint32_t crc_of(const std::string& text) {
  return crc32_update(0, reinterpret_cast<const unsigned char*>(text.data()),
                      text.size());
}

// The CRC a bit at a time, as its definition reads.
uint32_t crc_bit_by_bit(const unsigned char* bytes, size_t length) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < length; i++) {
    c ^= bytes[i];
    for (int bit = 0; bit < 8; bit++)
      c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return ~c;
}

std::vector<unsigned char> some_bytes(size_t size) {
  std::vector<unsigned char> bytes(size);
  for (size_t i = 0; i < bytes.size(); i++)
    bytes[i] = static_cast<unsigned char>(i * 131 + (i >> 3) + (i >> 13));
  return bytes;
}

TEST(Crc32Test, KnownValues) {
  EXPECT_EQ(crc_of(""), 0u);
  EXPECT_EQ(crc_of("a"), 0xE8B7BE43u);
  EXPECT_EQ(crc_of("123456789"), 0xCBF43926u);
  EXPECT_EQ(crc_of("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
}

// Lengths either side of the eight-byte steps and of the blocks of three
// 4 KiB lanes, one block and several.
TEST(Crc32Test, AgreesWithTheBitByBitCrc) {
  const auto bytes = some_bytes(100000);
  for (size_t length : {1, 7, 8, 9, 4096, 12287, 12288, 12289, 24589, 100000})
    EXPECT_EQ(crc32_update(0, bytes.data(), length),
              crc_bit_by_bit(bytes.data(), length))
        << length;
}

// Taken on piece by piece, split anywhere (inside and across the eight-byte
// steps and the blocks), the CRC is the whole's.
TEST(Crc32Test, PiecesGiveTheWholesCrc) {
  const auto bytes = some_bytes(30000);
  const uint32_t whole = crc_bit_by_bit(bytes.data(), bytes.size());
  for (size_t split : {0, 1, 7, 8, 9, 15, 500, 12288, 12295, 17711, 30000}) {
    uint32_t crc = crc32_update(0, bytes.data(), split);
    crc = crc32_update(crc, bytes.data() + split, bytes.size() - split);
    EXPECT_EQ(crc, whole) << split;
  }
}

}  // namespace
