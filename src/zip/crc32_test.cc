#include "zip/crc32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

uint32_t crc_of(const std::string& text) {
  return crc32_update(0, reinterpret_cast<const unsigned char*>(text.data()),
                      text.size());
}

TEST(Crc32Test, KnownValues) {
  EXPECT_EQ(crc_of(""), 0u);
  EXPECT_EQ(crc_of("a"), 0xE8B7BE43u);
  EXPECT_EQ(crc_of("123456789"), 0xCBF43926u);
  EXPECT_EQ(crc_of("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
}

// Taken on piece by piece, split anywhere (inside and across the eight-byte
// steps), the CRC is the whole's.
TEST(Crc32Test, PiecesGiveTheWholesCrc) {
  std::vector<unsigned char> bytes(1000);
  for (size_t i = 0; i < bytes.size(); i++)
    bytes[i] = static_cast<unsigned char>(i * 131 + (i >> 3));
  const uint32_t whole = crc32_update(0, bytes.data(), bytes.size());
  for (size_t split : {0, 1, 7, 8, 9, 15, 500, 999, 1000}) {
    uint32_t crc = crc32_update(0, bytes.data(), split);
    crc = crc32_update(crc, bytes.data() + split, bytes.size() - split);
    EXPECT_EQ(crc, whole) << split;
  }
}

}  // namespace
