// Loaded into the tool with LD_PRELOAD by the end-to-end fault tests, it
// makes chosen system calls fail as a failing disk would. The faults are
// named in the environment as VONTRALE_FAULT=<fault>[,<fault>...], each
// <call>:<n>[+][:short|:delay|:eof|:INT|:TERM|:HUP|:KILL]: the n-th call
// (counted from 1), or with "+" the n-th and every later one, of pread, write,
// writev, close or rename (renameat2 too) on the tool's files: reads of
// files open for reading, writes and closes of files open for writing, so
// that standard output and the runtime's own files never count. A fault
// fails the call with EIO (ENOSPC for a write), or with ":short" lets a
// write take only half of what it was given; ":delay" holds a read up for
// 200 ms, as a disk busy elsewhere would, and then lets it through; ":eof"
// makes a read return 0, as from a bank cut short while it is read. With a
// signal's name, the call goes through and the process then receives that
// signal from inside it, as from a user's Ctrl-C, a kill or a closed
// terminal; KILL, which nothing can catch, ends the process as the OOM
// killer or `timeout -s KILL` would, a write cut off halfway.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

struct Fault {
  char call[16] = "";
  long nth = 0;
  bool from_then_on = false;
  bool short_write = false;
  bool delay = false;
  bool end_of_file = false;
  int signal_number = 0;  // raised inside the call instead of failing it
};

constexpr int kMaxFaults = 4;

struct Faults {
  Fault list[kMaxFaults];
  int count = 0;
};

const Faults& faults() {
  static const Faults parsed = [] {
    Faults all;
    const char* spec = std::getenv("VONTRALE_FAULT");
    while (spec != nullptr && *spec != '\0' && all.count < kMaxFaults) {
      const char* colon = std::strchr(spec, ':');
      if (colon == nullptr)
        break;
      Fault& f = all.list[all.count];
      size_t name = static_cast<size_t>(colon - spec);
      if (name >= sizeof f.call)
        break;
      std::memcpy(f.call, spec, name);
      char* rest = nullptr;
      f.nth = std::strtol(colon + 1, &rest, 10);
      f.from_then_on = *rest == '+';
      rest += f.from_then_on ? 1 : 0;
      f.short_write = std::strncmp(rest, ":short", 6) == 0;
      f.delay = std::strncmp(rest, ":delay", 6) == 0;
      f.end_of_file = std::strncmp(rest, ":eof", 4) == 0;
      const struct {
        const char* name;
        int number;
      } signals[] = {{":INT", SIGINT},
                     {":TERM", SIGTERM},
                     {":HUP", SIGHUP},
                     {":KILL", SIGKILL}};
      for (const auto& s : signals) {
        if (std::strncmp(rest, s.name, std::strlen(s.name)) == 0)
          f.signal_number = s.number;
      }
      ++all.count;
      spec = std::strchr(rest, ',');
      spec = spec != nullptr ? spec + 1 : nullptr;
    }
    return all;
  }();
  return parsed;
}

bool opened_for(int fd, int mode) {
  int flags = fcntl(fd, F_GETFL);
  return fd > 2 && flags >= 0 && (flags & O_ACCMODE) == mode;
}

// The fault this call is to suffer, if any; counts the calls that qualify.
const Fault* strikes(const char* call, long* count) {
  const Faults& all = faults();
  bool counted = false;
  for (int i = 0; i < all.count; ++i) {
    const Fault& f = all.list[i];
    if (std::strcmp(f.call, call) != 0)
      continue;
    if (!counted) {
      ++*count;
      counted = true;
    }
    if (*count == f.nth || (f.from_then_on && *count > f.nth))
      return &f;
  }
  return nullptr;
}

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t pread64(int fd, void* buffer, size_t length, off64_t position) {
  static long count = 0;
  static auto real = next<ssize_t (*)(int, void*, size_t, off64_t)>("pread64");
  const Fault* f =
      opened_for(fd, O_RDONLY) ? strikes("pread", &count) : nullptr;
  if (f != nullptr && f->delay) {
    const struct timespec stall = {0, 200 * 1000 * 1000};
    nanosleep(&stall, nullptr);
  } else if (f != nullptr && f->end_of_file) {
    return 0;
  } else if (f != nullptr) {
    errno = EIO;
    return -1;
  }
  return real(fd, buffer, length, position);
}

ssize_t write(int fd, const void* buffer, size_t length) {
  static long count = 0;
  static auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
  const Fault* f =
      opened_for(fd, O_WRONLY) ? strikes("write", &count) : nullptr;
  if (f != nullptr && f->signal_number != 0) {
    if (f->signal_number == SIGKILL)
      length = length > 1 ? length / 2 : length;
    ssize_t written = real(fd, buffer, length);
    raise(f->signal_number);
    return written;
  }
  if (f != nullptr) {
    if (!f->short_write) {
      errno = ENOSPC;
      return -1;
    }
    length = length > 1 ? length / 2 : length;
  }
  return real(fd, buffer, length);
}

ssize_t writev(int fd, const struct iovec* parts, int count) {
  static long calls = 0;
  static auto real = next<ssize_t (*)(int, const struct iovec*, int)>("writev");
  const Fault* f =
      opened_for(fd, O_WRONLY) ? strikes("writev", &calls) : nullptr;
  if (f != nullptr && f->signal_number != 0) {
    struct iovec half = parts[0];
    half.iov_len = half.iov_len > 1 ? half.iov_len / 2 : half.iov_len;
    ssize_t written = f->signal_number == SIGKILL ? real(fd, &half, 1)
                                                  : real(fd, parts, count);
    raise(f->signal_number);
    return written;
  }
  if (f != nullptr) {
    if (!f->short_write || count < 1) {
      errno = ENOSPC;
      return -1;
    }
    // Half of the first part only: the caller must send the rest.
    struct iovec half = parts[0];
    half.iov_len = half.iov_len > 1 ? half.iov_len / 2 : half.iov_len;
    return real(fd, &half, 1);
  }
  return real(fd, parts, count);
}

int close(int fd) {
  static long count = 0;
  static auto real = next<int (*)(int)>("close");
  const Fault* f =
      opened_for(fd, O_WRONLY) ? strikes("close", &count) : nullptr;
  int result = real(fd);
  if (f != nullptr && f->signal_number != 0) {
    raise(f->signal_number);
  } else if (f != nullptr) {
    // As Linux does on a failed close: the descriptor is gone all the same.
    errno = EIO;
    return -1;
  }
  return result;
}

// A rename and an exchange of names count as one kind of call.
long renames = 0;

// A rename that went through, then the signal its fault names, if any.
static int renamed(const Fault* f, int result) {
  if (f != nullptr && f->signal_number != 0)
    raise(f->signal_number);
  return result;
}

int rename(const char* from, const char* to) {
  static auto real = next<int (*)(const char*, const char*)>("rename");
  const Fault* f = strikes("rename", &renames);
  if (f != nullptr && f->signal_number == 0) {
    errno = EIO;
    return -1;
  }
  return renamed(f, real(from, to));
}

int renameat2(int from_directory, const char* from, int to_directory,
              const char* to, unsigned int flags) {
  static auto real =
      next<int (*)(int, const char*, int, const char*, unsigned int)>(
          "renameat2");
  const Fault* f = strikes("rename", &renames);
  if (f != nullptr && f->signal_number == 0) {
    errno = EIO;
    return -1;
  }
  return renamed(f, real(from_directory, from, to_directory, to, flags));
}

}  // extern "C"
