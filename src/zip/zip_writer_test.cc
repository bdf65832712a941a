/*
 * Checks the bytes ZipWriter emits against the zip layout. Each test adds files, reads fields back
 * at fixed offsets with load(), and compares them with values worked out from the names, sizes and
 * times passed in. Expected offsets are sums of header, name and data lengths, so a change in any
 * record's size shows up in every later offset. The calls follow the writer's order: add, then
 * central_record for that file, then finish once all files are added.
 */
#include "zip/zip_writer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Reads a little-endian field of `size` bytes at `at`, building it from the last byte down; the
// bytes 50 4b 03 04 give 0x04034b50. bytes.at() throws on a field past the end, so a record that
// is too short fails the test.
uint64_t load(const std::vector<unsigned char>& bytes, size_t at, int size) {
  uint64_t value = 0;
  for (int i = size - 1; i >= 0; i--)
    value = value << 8 | bytes.at(at + i);
  return value;
}

// 13 December 2026 at 07:30:59: the odd second checks the two-second step, 59 becoming 29 in the
// time field.
const ZipTime kTime{2026, 12, 13, 7, 30, 59};

TEST(ZipWriterTest, SmallFileHasNoZip64Field) {
  ZipWriter writer;
  const auto local =
      writer.add({"data_a/sample0000.wav", 1044, 0xCAFEF00D, kTime});
  // 30 fixed bytes of local header plus the 21-byte name, with no extra field since no value needs
  // more than 32 bits.
  ASSERT_EQ(local.size(), 30u + 21);
  EXPECT_EQ(load(local, 0, 4), 0x04034b50u);
  EXPECT_EQ(load(local, 4, 2), 20u);
  EXPECT_EQ(load(local, 6, 2), 0x0800u);  // names in UTF-8
  EXPECT_EQ(load(local, 8, 2), 0u);       // stored
  EXPECT_EQ(load(local, 10, 2), (7u << 11) | (30u << 5) | 29u);
  // The year counts from 1980, so 2026 is 46.
  EXPECT_EQ(load(local, 12, 2), (46u << 9) | (12u << 5) | 13u);
  EXPECT_EQ(load(local, 14, 4), 0xCAFEF00Du);
  EXPECT_EQ(load(local, 18, 4), 1044u);
  EXPECT_EQ(load(local, 22, 4), 1044u);
  EXPECT_EQ(load(local, 26, 2), 21u);
  EXPECT_EQ(load(local, 28, 2), 0u);

  const auto& central = writer.central_record();
  ASSERT_EQ(central.size(), 46u + 21);
  EXPECT_EQ(load(central, 0, 4), 0x02014b50u);
  EXPECT_EQ(load(central, 42, 4), 0u);  // the local header's offset

  const auto second = writer.add({"b", 0, 0, kTime});
  // The second local header starts after the first one's 51 bytes and its 1044 data bytes.
  EXPECT_EQ(load(writer.central_record(), 42, 4), 51u + 1044);
  const auto& end = writer.finish();
  ASSERT_EQ(end.size(), 22u);
  EXPECT_EQ(load(end, 0, 4), 0x06054b50u);
  EXPECT_EQ(load(end, 10, 2), 2u);                          // files
  // Two central records: 46 + 21, and 46 + 1 for the name "b".
  EXPECT_EQ(load(end, 12, 4), 67u + 47);                    // directory size
  EXPECT_EQ(load(end, 16, 4), 51u + 1044 + second.size());  // its offset
}

// A file of 4 GiB or more keeps its sizes in Zip64 fields; one that starts
// past 4 GiB keeps its offset in one; and the end records say where the
// directory is in a Zip64 end record.
TEST(ZipWriterTest, SizesAndOffsetsPast4GiBGoInZip64Fields) {
  ZipWriter writer;
  // 44 past the largest value a 32-bit field holds, so both size fields read 0xFFFFFFFF and the
  // real size goes to the Zip64 extra field, 4 bytes of id and length plus two 8-byte sizes.
  const uint64_t big = 44 + 0xFFFFFFFFull;
  const auto local = writer.add({"big", big, 1, kTime});
  ASSERT_EQ(local.size(), 30u + 3 + 20);
  EXPECT_EQ(load(local, 4, 2), 45u);
  EXPECT_EQ(load(local, 18, 4), 0xFFFFFFFFu);
  EXPECT_EQ(load(local, 22, 4), 0xFFFFFFFFu);
  EXPECT_EQ(load(local, 33, 2), 1u);  // the Zip64 field
  EXPECT_EQ(load(local, 35, 2), 16u);
  EXPECT_EQ(load(local, 37, 8), big);
  EXPECT_EQ(load(local, 45, 8), big);
  auto central = writer.central_record();
  ASSERT_EQ(central.size(), 46u + 3 + 20);
  EXPECT_EQ(load(central, 42, 4), 0u);  // the offset fits

  writer.add({"after", 10, 2, kTime});
  central = writer.central_record();
  // Here only the offset, 53 + big, needs Zip64: 4 bytes of id and length plus one 8-byte value,
  // while the 10-byte size stays in its own field.
  ASSERT_EQ(central.size(), 46u + 5 + 12);
  EXPECT_EQ(load(central, 20, 4), 10u);
  EXPECT_EQ(load(central, 42, 4), 0xFFFFFFFFu);
  EXPECT_EQ(load(central, 51 + 4, 8), 53 + big);

  const auto& end = writer.finish();
  // A 56-byte Zip64 end record, a 20-byte locator, then the classic 22-byte end record.
  ASSERT_EQ(end.size(), 56u + 20 + 22);
  EXPECT_EQ(load(end, 0, 4), 0x06064b50u);
  EXPECT_EQ(load(end, 32, 8), 2u);
  // The directory starts after the second header (30 + 5) and its 10 data bytes.
  EXPECT_EQ(load(end, 48, 8), 53 + big + 35 + 10);  // the directory's offset
  EXPECT_EQ(load(end, 56, 4), 0x07064b50u);
  // The locator points at the Zip64 end record, which follows the 69- and 63-byte central records.
  EXPECT_EQ(load(end, 64, 8), 53 + big + 35 + 10 + 69 + 63);
  EXPECT_EQ(load(end, 76 + 16, 4), 0xFFFFFFFFu);
}

TEST(ZipWriterTest, MoreThan65534FilesNeedAZip64EndRecord) {
  for (uint64_t count : {65534u, 65535u}) {
    ZipWriter writer;
    for (uint64_t n = 0; n < count; n++)
      writer.add({"f", 0, 0, kTime});
    const auto& end = writer.finish();
    // 0xFFFF in the count field says the count is in the Zip64 record, so 65535 files already need
    // one while 65534 do not.
    const bool zip64 = count >= 65535;
    ASSERT_EQ(end.size(), zip64 ? 98u : 22u) << count;
    // The classic end record is the last 22 bytes; its total count is 10 bytes in, so 12 from the
    // end.
    EXPECT_EQ(load(end, end.size() - 12, 2), zip64 ? 0xFFFFu : count);
    if (zip64) {
      EXPECT_EQ(load(end, 24, 8), count);
    }
  }
}

TEST(ZipWriterTest, DatesOutsideWhatAZipHoldsAreClamped) {
  ZipWriter writer;
  // Year field 0 is 1980 and 127 is 2107, the ends of the 7-bit field.
  EXPECT_EQ(load(writer.add({"a", 0, 0, {1970, 1, 1, 0, 0, 0}}), 12, 2),
            (0u << 9) | (1u << 5) | 1u);
  EXPECT_EQ(load(writer.add({"a", 0, 0, {2200, 1, 1, 0, 0, 0}}), 12, 2),
            (127u << 9) | (1u << 5) | 1u);
}

}  // namespace
