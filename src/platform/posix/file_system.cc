// The file system on POSIX systems: opening the bank, making and entering
// directories, and creating sample files, under their names into an empty
// folder or beside the old files on a rerun.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/interruption.h"
#include "platform/posix/bank_file.h"
#include "platform/posix/file_identity.h"
#include "platform/posix/sample_file.h"

namespace {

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
    return std::make_unique<PosixBankFile>(fd,
                                           static_cast<uint64_t>(info.st_size));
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
        return std::make_unique<PosixSampleFile>(fd, name, "");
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
    return std::make_unique<PosixSampleFile>(fd, name, temporary);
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
