#ifndef VONTRALE_PLATFORM_READ_THROUGH_SPAN_H_
#define VONTRALE_PLATFORM_READ_THROUGH_SPAN_H_

#include <cstdint>

// Which span of the bank to read through before scattered reads: each span
// once, though the reader announces it for every window of its table, and
// only one the system's cache can keep, or it would push out its own
// beginning before its use.
class ReadThroughSpan {
 public:
  // Whether to read the bytes from `position` up to `end` now, given how
  // much the cache may keep; a span taken counts as read from then on.
  bool take(uint64_t position, uint64_t end, uint64_t budget) {
    if (end <= position || (position >= from_ && end <= to_) ||
        end - position > budget) {
      return false;
    }
    from_ = position;
    to_ = end;
    return true;
  }

 private:
  uint64_t from_ = 0, to_ = 0;  // the span taken last
};

#endif  // VONTRALE_PLATFORM_READ_THROUGH_SPAN_H_
