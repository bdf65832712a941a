#include "platform/posix/sample_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "platform/interruption.h"

namespace {

// Sends `parts` with one writev, retried when a signal that does not stop
// the run interrupts it; how many bytes went out, or -1.
ssize_t write_once(int fd, const iovec* parts, int count) {
  for (;;) {
    if (stop_requested())
      return -1;
    ssize_t n = ::writev(fd, parts, count);
    if (n >= 0 || errno != EINTR)
      return n;
  }
}

}  // namespace

bool PosixSampleFile::write(const ConstBuffer* buffers, size_t count) {
  iovec parts[8];
  if (count > sizeof parts / sizeof parts[0])
    return false;
  size_t used = 0;
  for (size_t i = 0; i < count; ++i) {
    if (buffers[i].size == 0)
      continue;
    parts[used].iov_base = const_cast<void*>(buffers[i].data);
    parts[used].iov_len = buffers[i].size;
    ++used;
  }
  iovec* next = parts;
  while (used > 0) {
    ssize_t n = write_once(fd_, next, static_cast<int>(used));
    if (n <= 0)
      return false;
    // A short write: drop what went out and retry the rest.
    size_t written = static_cast<size_t>(n);
    while (used > 0 && written >= next->iov_len) {
      written -= next->iov_len;
      ++next;
      --used;
    }
    if (used > 0) {
      next->iov_base = static_cast<char*>(next->iov_base) + written;
      next->iov_len -= written;
    }
  }
  return true;
}

bool PosixSampleFile::close() {
  if (fd_ < 0)
    return false;
  int result = ::close(fd_);
  fd_ = -1;
  // Linux releases the descriptor even when close is interrupted.
  bool written = result == 0 || errno == EINTR;
  if (written && (temporary_.empty() || replace())) {
    temporary_.clear();
    name_.clear();
    return true;
  }
  // What the file system refused to keep is gone with its descriptor, so it
  // cannot be told apart from a file another run has put under the name
  // meanwhile; a failed close is rare enough to remove it anyway.
  remove_written(nullptr);
  return false;
}

// Puts the new file under its name in one step, the old one under the
// temporary name, then removes the old one. A rename over the old file
// would do the same, but on ext4 it also starts writing the new file out at
// once, which costs more than everything else the tool does for a sample.
// Where names cannot be exchanged (an old file gone meanwhile, a file
// system without the exchange), a rename does it.
bool PosixSampleFile::replace() {
  if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, name_.c_str(),
                  RENAME_EXCHANGE) != 0) {
    const bool unsupported = errno == ENOENT || errno == EINVAL ||
                             errno == ENOSYS || errno == EOPNOTSUPP;
    return unsupported && ::rename(temporary_.c_str(), name_.c_str()) == 0;
  }
  // The new file is in place; the old one, hidden under the temporary name,
  // goes now.
  ::unlink(temporary_.c_str());
  return true;
}

void PosixSampleFile::discard() {
  if (fd_ < 0)
    return;
  struct stat info;
  bool known = ::fstat(fd_, &info) == 0;
  ::close(fd_);
  fd_ = -1;
  FileIdentity mine = known ? identity_of(info) : FileIdentity{};
  remove_written(known ? &mine : nullptr);
}

// Removes the file this one made, and where `mine` tells it apart, only
// that: a file another run has put under the name meanwhile stays.
void PosixSampleFile::remove_written(const FileIdentity* mine) {
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
  } else if (!name_.empty()) {
    struct stat info;
    if (::lstat(name_.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        (mine == nullptr || identity_of(info) == *mine)) {
      ::unlink(name_.c_str());
    }
  }
  temporary_.clear();
  name_.clear();
}
