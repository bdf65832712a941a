#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "platform/interruption.h"
#include "platform/read_ahead_posix.h"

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

class PosixInputFile final : public InputFile {
 public:
  PosixInputFile(int fd, uint64_t size) : fd_(fd), size_(size) {}
  ~PosixInputFile() override {
    unmap();
    ::close(fd_);
  }

  uint64_t size() const override { return size_; }
  bool supports_direct_append() const override { return true; }
  void expect_scattered_reads(uint64_t position, uint64_t end) override {
    ahead_.read_in(position, std::min(end, size_));
  }

  ReadStatus read_at(uint64_t position, void* buffer, size_t length) override {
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

  // Up to `wanted` bytes of the bank from `position` on, mapped, and in
  // *size how many; null when nothing there can be mapped. The bytes are
  // good until the next call, and only for the kernel to read, inside
  // write(): a page that cannot be read in (an I/O error, a bank cut short
  // meanwhile) then fails the write with EFAULT instead of raising SIGBUS.
  const char* view(uint64_t position, uint64_t wanted, size_t* size) {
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
                static_cast<size_t>(position + given - from),
                MADV_POPULATE_READ);
    }
    *size = static_cast<size_t>(given);
    return bytes;
  }

 private:
  static uint64_t page_size() {
    static const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    return page;
  }

  // Checks the bank's size and makes sure `position` is mapped, never past
  // where the bank now ends: a bank cut short would map as zeros up to the
  // end of its last page.
  bool refresh(uint64_t position) {
    since_check_ = 0;
    struct stat info;
    if (::fstat(fd_, &info) != 0) {
      unmap();
      return false;
    }
    const uint64_t now = static_cast<uint64_t>(info.st_size);
    if (map_ != nullptr && position >= start_ && position < end_ &&
        end_ <= now) {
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
  void let_go() {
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

  void unmap() {
    if (map_ != nullptr)
      ::munmap(map_, static_cast<size_t>(end_ - start_));
    map_ = nullptr;
    touched_from_ = UINT64_MAX;
    touched_to_ = 0;
  }

  int fd_;
  uint64_t size_;
  ReadAhead ahead_{fd_};
  void* map_ = nullptr;
  uint64_t start_ = 0, end_ = 0;
  uint64_t since_check_ = 0;  // bytes given out since the last check
  uint64_t touched_from_ = UINT64_MAX, touched_to_ = 0;  // and where
};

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

struct FileIdentity {
  dev_t device;
  ino_t inode;
  bool operator==(const FileIdentity& other) const {
    return device == other.device && inode == other.inode;
  }
};

FileIdentity identity_of(const struct stat& info) {
  return FileIdentity{info.st_dev, info.st_ino};
}

// Written under its own name into an empty place, or under `temporary`
// beside an old file, which closing renames it over.
class PosixOutputFile final : public OutputFile {
 public:
  PosixOutputFile(int fd, std::string name, std::string temporary)
      : fd_(fd), name_(std::move(name)), temporary_(std::move(temporary)) {}
  ~PosixOutputFile() override { discard(); }

  bool write(const ConstBuffer* buffers, size_t count) override {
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

  // Writes straight from the bank's mapping: a single copy, page cache to
  // page cache, and unlike copy_file_range no cost for the prefix having
  // shifted the data off the pages it came from. Bytes are counted exactly,
  // so that what the caller writes next starts where the file ends.
  uint64_t append_from(ConstBuffer prefix, InputFile& source, uint64_t position,
                       uint64_t length) override {
    auto* bank = dynamic_cast<PosixInputFile*>(&source);
    if (bank == nullptr)
      return 0;
    const uint64_t total = prefix.size + length;
    uint64_t done = 0;
    while (done < total) {
      iovec parts[2];
      int used = 0;
      if (done < prefix.size) {
        parts[used++] = {
            const_cast<char*>(static_cast<const char*>(prefix.data)) + done,
            static_cast<size_t>(prefix.size - done)};
      }
      uint64_t offset = done < prefix.size ? 0 : done - prefix.size;
      if (offset < length) {
        size_t size = 0;
        const char* bytes =
            bank->view(position + offset, length - offset, &size);
        if (bytes == nullptr)
          break;
        parts[used++] = {const_cast<char*>(bytes), size};
      }
      ssize_t n = write_once(fd_, parts, used);
      if (n <= 0)
        break;
      done += static_cast<uint64_t>(n);
    }
    return done;
  }

  bool close() override {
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
    // What the file system refused to keep is gone with its descriptor, so
    // it cannot be told apart from a file another run has put under the
    // name meanwhile; a failed close is rare enough to remove it anyway.
    remove_written(nullptr);
    return false;
  }

  // Puts the new file under its name in one step, the old one under the
  // temporary name, then removes the old one. A rename over the old file
  // would do the same, but on ext4 it also starts writing the new file out
  // at once, and removes the old one before it returns, which costs more
  // than everything else the tool does for a sample. Where names cannot be
  // exchanged (an old file gone meanwhile, a file system without the
  // exchange), a rename does it.
  bool replace() {
    if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, name_.c_str(),
                    RENAME_EXCHANGE) != 0) {
      const bool unsupported = errno == ENOENT || errno == EINVAL ||
                               errno == ENOSYS || errno == EOPNOTSUPP;
      return unsupported && ::rename(temporary_.c_str(), name_.c_str()) == 0;
    }
    // The new file is in place; the old one, hidden under the temporary
    // name, goes now.
    ::unlink(temporary_.c_str());
    return true;
  }

  void discard() override {
    if (fd_ < 0)
      return;
    struct stat info;
    bool known = ::fstat(fd_, &info) == 0;
    ::close(fd_);
    fd_ = -1;
    FileIdentity mine = known ? identity_of(info) : FileIdentity{};
    remove_written(known ? &mine : nullptr);
  }

 private:
  // Removes the file this one made, and where `mine` tells it apart, only
  // that: a file another run has put under the name meanwhile stays.
  void remove_written(const FileIdentity* mine) {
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

  int fd_;
  std::string name_;       // empty once closed or discarded
  std::string temporary_;  // empty when written under its own name
};

const int kCreateFlags =
    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;

class PosixFileSystem final : public FileSystem {
 public:
  std::unique_ptr<InputFile> open_input(const std::string& path) override {
    // Non-blocking, so that opening a FIFO cannot hang; it has no effect on
    // the regular files that are kept.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
      return nullptr;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      ::close(fd);
      return nullptr;
    }
    opened_.push_back(identity_of(info));
    return std::make_unique<PosixInputFile>(
        fd, static_cast<uint64_t>(info.st_size));
  }

  std::unique_ptr<OutputFile> create_output(const std::string& name) override {
    const std::string directory = name.substr(0, file_name_start(name));
    if (!scanned_ || directory != scanned_directory_)
      scan(directory);
    if (!scanned_empty_ &&
        std::find(refused_.begin(), refused_.end(), name) != refused_.end()) {
      return nullptr;
    }
    if (scanned_empty_) {
      // O_EXCL with O_NOFOLLOW never opens what is already there: a name
      // another run has taken meanwhile is replaced as on a rerun.
      int fd = ::open(name.c_str(), kCreateFlags, 0666);
      if (fd >= 0)
        return std::make_unique<PosixOutputFile>(fd, name, "");
      struct stat old;
      if (errno != EEXIST || ::lstat(name.c_str(), &old) != 0 ||
          S_ISDIR(old.st_mode) || is_open_bank(identity_of(old))) {
        return nullptr;
      }
    }
    std::string temporary;
    int fd = create_beside(name, &temporary);
    if (fd < 0)
      return nullptr;
    return std::make_unique<PosixOutputFile>(fd, name, temporary);
  }

  bool make_directory(const std::string& name) override {
    return ::mkdir(name.c_str(), 0777) == 0 || errno == EEXIST;
  }

  bool change_directory(const std::string& path) override {
    scanned_ = false;
    return ::chdir(path.c_str()) == 0;
  }

  bool interrupted() const override { return stop_requested(); }

 private:
  bool is_open_bank(const FileIdentity& file) const {
    return std::find(opened_.begin(), opened_.end(), file) != opened_.end();
  }

  // Reads the folder the sample files go to once, in a few calls instead
  // of two per file: whether it is empty (a first run, whose files are
  // created under their names), and which names must never be replaced
  // (a directory, the bank itself).
  void scan(const std::string& directory) {
    scanned_ = true;
    scanned_directory_ = directory;
    scanned_empty_ = true;
    refused_.clear();
    DIR* folder = ::opendir(directory.empty() ? "." : directory.c_str());
    if (folder == nullptr) {
      return;  // each creation then finds out for itself
    }
    struct stat info;
    const bool known = ::fstat(::dirfd(folder), &info) == 0;
    const dev_t device = info.st_dev;
    while (const dirent* entry = ::readdir(folder)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..")
        continue;
      scanned_empty_ = false;
      const std::string path = directory + name;
      bool refuse = entry->d_type == DT_DIR ||
                    (known && is_open_bank(FileIdentity{device, entry->d_ino}));
      if (entry->d_type == DT_UNKNOWN && ::lstat(path.c_str(), &info) == 0)
        refuse = S_ISDIR(info.st_mode) || is_open_bank(identity_of(info));
      if (refuse)
        refused_.push_back(path);
    }
    ::closedir(folder);
  }

  // Creates a file to stand in for `name` until it is closed: beside it,
  // under a name no sample bears, hidden and unique to this run and file.
  int create_beside(const std::string& name, std::string* temporary) {
    const size_t base = file_name_start(name);
    for (int attempt = 0; attempt < 100; ++attempt) {
      *temporary = name.substr(0, base) + "." + name.substr(base) + "." +
                   process_ + "." + std::to_string(++temporaries_) + ".tmp";
      int fd = ::open(temporary->c_str(), kCreateFlags, 0666);
      if (fd >= 0 || errno != EEXIST)
        return fd;
    }
    return -1;
  }

  std::vector<FileIdentity> opened_;  // every file open_input opened
  const std::string process_ = std::to_string(::getpid());
  unsigned long temporaries_ = 0;
  bool scanned_ = false;
  std::string scanned_directory_;
  bool scanned_empty_ = true;
  std::vector<std::string> refused_;  // names there never to replace
};

}  // namespace

std::unique_ptr<FileSystem> make_native_file_system() {
  // A file-size limit must fail the write that crosses it, which the tool
  // reports, rather than kill the process; a reader that closes its end of
  // the pipe loses the messages, not the extraction.
  ::signal(SIGXFSZ, SIG_IGN);
  ::signal(SIGPIPE, SIG_IGN);
  catch_stop_requests();
  return std::make_unique<PosixFileSystem>();
}

size_t file_name_start(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}
