#include "platform/posix/bank_file.h"

#include <errno.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

// The bank is mapped whole where the address space allows it, so that
// records in any order, or many entries sharing one, never cost a mapping
// each; elsewhere, a span at a time.
constexpr uint64_t kMaxMapSpan =
    sizeof(void*) >= 8 ? uint64_t{1} << 40 : uint64_t{64} << 20;
// After this much has been copied from the mapping, the bank's size is
// checked again and the pages copied so far are let go: that bounds both
// the memory resident and how stale the size may be when a bank is cut
// short while the tool runs.
constexpr uint64_t kRecheckAfter = uint64_t{1} << 20;
constexpr uint64_t kFaultAround = uint64_t{64} << 10;
// A piece at least this large is mapped in before it is written.
constexpr uint64_t kPopulateFrom = uint64_t{256} << 10;

uint64_t page_size() {
  static const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
  return page;
}

}  // namespace

PosixBankFile::~PosixBankFile() {
  unmap();
  ::close(fd_);
}

void PosixBankFile::expect_scattered_reads(uint64_t position, uint64_t end) {
  ahead_.read_in(position, std::min(end, size_));
}

ReadStatus PosixBankFile::read_at(uint64_t position, void* buffer,
                                  size_t length) {
  char* out = static_cast<char*>(buffer);
  while (length > 0) {
    ssize_t n = ::pread(fd_, out, length, static_cast<off_t>(position));
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return ReadStatus::failed;
    if (n == 0)
      return ReadStatus::end_of_file;
    out += n;
    position += static_cast<uint64_t>(n);
    length -= static_cast<size_t>(n);
  }
  return ReadStatus::ok;
}

const char* PosixBankFile::view(uint64_t position, uint64_t wanted,
                                size_t* size) {
  if (map_ == nullptr || position < start_ || position >= end_ ||
      since_check_ >= kRecheckAfter) {
    if (!refresh(position))
      return nullptr;
  }
  uint64_t given = std::min({wanted, end_ - position, kRecheckAfter});
  // The kernel maps pages around the ones it reads in, up to 64 KiB.
  since_check_ += given + kFaultAround;
  touched_from_ = std::min(touched_from_, position);
  touched_to_ = std::max(touched_to_, position + given);
  const char* bytes = static_cast<const char*>(map_) + (position - start_);
  if (given >= kPopulateFrom) {
    // Mapped in one call rather than page by page inside the write.
    uint64_t from = position - position % page_size();
    ::madvise(const_cast<char*>(bytes) - (position - from),
              static_cast<size_t>(position + given - from), MADV_POPULATE_READ);
  }
  *size = static_cast<size_t>(given);
  return bytes;
}

// Checks the bank's size and makes sure `position` is mapped, never past
// where the bank now ends: a bank cut short would map as zeros up to the
// end of its last page.
bool PosixBankFile::refresh(uint64_t position) {
  since_check_ = 0;
  struct stat info;
  if (::fstat(fd_, &info) != 0) {
    unmap();
    return false;
  }
  const uint64_t now = static_cast<uint64_t>(info.st_size);
  if (map_ != nullptr && position >= start_ && position < end_ && end_ <= now) {
    let_go();
    return true;
  }
  unmap();
  if (position >= now)
    return false;
  uint64_t start =
      position < kMaxMapSpan ? 0 : position - position % page_size();
  uint64_t end = std::min(start + kMaxMapSpan, now);
  void* map = ::mmap(nullptr, static_cast<size_t>(end - start), PROT_READ,
                     MAP_SHARED, fd_, static_cast<off_t>(start));
  if (map == MAP_FAILED)
    return false;
  map_ = map;
  start_ = start;
  end_ = end;
  return true;
}

// Lets go of the pages given out since the last check, and of those the
// kernel mapped around them.
void PosixBankFile::let_go() {
  if (touched_from_ < touched_to_) {
    uint64_t from = touched_from_ - std::min(touched_from_ - start_,
                                             kFaultAround + page_size());
    from -= from % page_size();
    uint64_t to = std::min(end_, touched_to_ + kFaultAround);
    ::madvise(static_cast<char*>(map_) + (from - start_),
              static_cast<size_t>(to - from), MADV_DONTNEED);
  }
  touched_from_ = UINT64_MAX;
  touched_to_ = 0;
}

void PosixBankFile::unmap() {
  if (map_ != nullptr)
    ::munmap(map_, static_cast<size_t>(end_ - start_));
  map_ = nullptr;
  touched_from_ = UINT64_MAX;
  touched_to_ = 0;
}
