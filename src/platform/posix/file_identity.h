#ifndef VONTRALE_PLATFORM_POSIX_FILE_IDENTITY_H_
#define VONTRALE_PLATFORM_POSIX_FILE_IDENTITY_H_

#include <sys/stat.h>

// Which file a name or a descriptor stands for: its device and inode, so
// that a file can be told apart from another put under its name meanwhile,
// and the bank from a sample file that is a link to it.
struct FileIdentity {
  dev_t device;
  ino_t inode;
  bool operator==(const FileIdentity& other) const {
    return device == other.device && inode == other.inode;
  }
};

inline FileIdentity identity_of(const struct stat& info) {
  return FileIdentity{info.st_dev, info.st_ino};
}

#endif  // VONTRALE_PLATFORM_POSIX_FILE_IDENTITY_H_
