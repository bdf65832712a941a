#include "platform/posix/read_ahead.h"

#include <sys/mman.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "platform/interruption.h"

namespace {

uint64_t page_size() {
  static const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
  return page;
}

}  // namespace

void ReadAhead::read_in(uint64_t position, uint64_t end) {
  if (!span_.take(position, end, budget()))
    return;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kPiece]);
  if (!buffer)
    return;  // the reads go on without it
  for (uint64_t block = position - position % page_size(); block < end;
       block += kBlock) {
    if (stop_requested())
      return;
    read_block(block, std::min(block + kBlock, end), buffer.get());
  }
}

// Reads the pieces of a page-aligned block that are not all in the page
// cache. Its residency comes from a mapping that is never touched, so
// looking costs no memory; where it cannot be mapped, every piece is read.
void ReadAhead::read_block(uint64_t from, uint64_t to, char* buffer) {
  const size_t length = static_cast<size_t>(to - from);
  std::vector<unsigned char> resident((length + page_size() - 1) / page_size());
  void* map = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd_,
                     static_cast<off_t>(from));
  const bool known =
      map != MAP_FAILED && ::mincore(map, length, resident.data()) == 0;
  if (map != MAP_FAILED)
    ::munmap(map, length);
  for (uint64_t at = from; at < to; at += kPiece) {
    const uint64_t piece = std::min(kPiece, to - at);
    auto first =
        resident.begin() + static_cast<long>((at - from) / page_size());
    auto last =
        first + static_cast<long>((piece + page_size() - 1) / page_size());
    if (known &&
        std::all_of(first, last, [](unsigned char page) { return page & 1; })) {
      continue;
    }
    iovec part = {buffer, static_cast<size_t>(piece)};
    // A failure, or the end of a file cut short: the tool's own reads find
    // out and say so.
    if (::preadv(fd_, &part, 1, static_cast<off_t>(at)) <= 0)
      return;
  }
}

// A quarter of the memory: what the page cache keeps of a file read
// through once, with room left for everything else.
uint64_t ReadAhead::budget() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  if (pages <= 0)
    return 0;
  return static_cast<uint64_t>(pages) * page_size() / 4;
}
