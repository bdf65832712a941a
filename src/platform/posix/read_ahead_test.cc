#include "platform/posix/read_ahead.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <vector>

#include "bank_builder.h"
#include "temp_dir.h"

namespace {

// How many of the file's pages from `from` up to `to` are in the page cache.
size_t pages_in_cache(int fd, uint64_t from, uint64_t to) {
  const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  from -= from % page;
  const size_t length = static_cast<size_t>(to - from);
  void* map = mmap(nullptr, length, PROT_READ, MAP_SHARED, fd,
                   static_cast<off_t>(from));
  EXPECT_NE(map, MAP_FAILED);
  std::vector<unsigned char> resident((length + page - 1) / page);
  EXPECT_EQ(mincore(map, length, resident.data()), 0);
  munmap(map, length);
  size_t count = 0;
  for (unsigned char flags : resident)
    count += flags & 1;
  return count;
}

TEST(PosixReadAhead, ReadsTheSpanInOnceWhereTheCacheLacksIt) {
  TempDir dir;
  const uint64_t size = (uint64_t{5} << 20) + 123;
  const uint64_t from = 3 * 4096 + 5;
  ASSERT_TRUE(write_file(dir / "bank.sbk", Bytes(size, 0x5a)));
  int fd = open((dir / "bank.sbk").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  const size_t span_pages = (size + page - 1) / page - from / page;
  const auto drop = [&] {
    fdatasync(fd);
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  };
  drop();
  if (pages_in_cache(fd, from, size) != 0) {
    close(fd);
    GTEST_SKIP() << "this file system keeps every page in memory";
  }
  ReadAhead ahead(fd);
  ahead.read_in(from, size);
  EXPECT_EQ(pages_in_cache(fd, from, size), span_pages);
  // The same span again, or a part of it, is not read a second time: the
  // reader announces it once per window of its table.
  drop();
  ahead.read_in(from + 4096, size);
  EXPECT_EQ(pages_in_cache(fd, from, size), 0u);
  // Another span is.
  ahead.read_in(0, size / 2);
  EXPECT_GE(pages_in_cache(fd, 0, size / 2), (size / 2) / page);
  close(fd);
}

}  // namespace
