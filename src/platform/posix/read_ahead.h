#ifndef VONTRALE_PLATFORM_POSIX_READ_AHEAD_H_
#define VONTRALE_PLATFORM_POSIX_READ_AHEAD_H_

#include <cstdint>

#include "platform/read_through_span.h"

// Reads a span of a file into the page cache, in sequence, before reads
// that come in no order. A cold disk serves a bank's scattered records one
// small read at a time; read through in order first, the same bytes come in
// large reads at the disk's full speed, and the scattered reads then find
// them in memory. Pieces already in the page cache are skipped, so a warm
// bank costs a look at the cache and no copy. A span larger than the page
// cache is likely to keep is left alone: read through, it would push out
// its own beginning before its use.
class ReadAhead {
 public:
  explicit ReadAhead(int fd) : fd_(fd) {}

  // Reads in the bytes from `position` up to `end` (within the file), unless
  // that span has been read in already.
  void read_in(uint64_t position, uint64_t end);

  // A piece read at a time, and a block whose residency is looked up at once.
  static constexpr uint64_t kPiece = uint64_t{256} << 10;
  static constexpr uint64_t kBlock = uint64_t{64} << 20;

 private:
  void read_block(uint64_t from, uint64_t to, char* buffer);
  static uint64_t budget();

  int fd_;
  ReadThroughSpan span_;
};

#endif  // VONTRALE_PLATFORM_POSIX_READ_AHEAD_H_
