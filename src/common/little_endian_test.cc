/*
 * Round-trips each 32-bit case through load_u32_le and store_u32_le, including values with the top
 * bit set, and loads two 16-bit values from one byte array.
 */
#include "common/little_endian.h"

#include <gtest/gtest.h>

TEST(LittleEndian, LoadsAndStoresLeastSignificantByteFirst) {
  struct Case {
    unsigned char bytes[4];
    uint32_t value;
  };
  const Case cases[] = {
      {{0x01, 0x00, 0x00, 0x00}, 1},
      {{0x00, 0x00, 0x00, 0x01}, 0x01000000},
      {{0x78, 0x56, 0x34, 0x12}, 0x12345678},
      {{0xff, 0xff, 0xff, 0xff}, 0xffffffff},
      {{0x00, 0x00, 0x00, 0x80}, 0x80000000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(load_u32_le(c.bytes), c.value);
    unsigned char stored[4];
    store_u32_le(stored, c.value);
    EXPECT_EQ(0, memcmp(stored, c.bytes, 4)) << std::hex << c.value;
  }
}

TEST(LittleEndian, Loads16BitValuesLeastSignificantByteFirst) {
  const unsigned char bytes[] = {0xfe, 0xff, 0x01, 0x80};
  EXPECT_EQ(load_u16_le(bytes), 0xfffe);
  EXPECT_EQ(load_u16_le(bytes + 2), 0x8001);
}
