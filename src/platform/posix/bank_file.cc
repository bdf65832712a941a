/*
 * Reads the bank by position with pread, repeating until the whole length arrives, and before
 * scattered reads has the read-ahead bring in that range, cut at the file's size.
 */
#include "platform/posix/bank_file.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>

PosixBankFile::~PosixBankFile() {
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
    // An interrupted pread is simply repeated.
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return ReadStatus::failed;
    // Zero bytes means the position has reached the end, so a read asking past the size stops
    // here.
    if (n == 0)
      return ReadStatus::end_of_file;
    out += n;
    position += static_cast<uint64_t>(n);
    length -= static_cast<size_t>(n);
  }
  return ReadStatus::ok;
}
