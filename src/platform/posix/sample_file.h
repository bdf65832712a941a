#ifndef VONTRALE_PLATFORM_POSIX_SAMPLE_FILE_H_
#define VONTRALE_PLATFORM_POSIX_SAMPLE_FILE_H_

#include <string>
#include <utility>

#include "platform/file_system.h"
#include "platform/posix/file_identity.h"

// A sample file being written: under its own name into an empty place, or
// under `temporary` beside an old file, which closing puts in its place.
class PosixSampleFile final : public OutputFile {
 public:
  PosixSampleFile(int fd, std::string name, std::string temporary)
      : fd_(fd), name_(std::move(name)), temporary_(std::move(temporary)) {}
  ~PosixSampleFile() override { discard(); }

  bool write(const ConstBuffer* buffers, size_t count) override;
  bool close() override;
  void discard() override;

 private:
  bool replace();
  void remove_written(const FileIdentity* mine);

  int fd_;
  std::string name_;       // empty once closed or discarded
  std::string temporary_;  // empty when written under its own name
};

#endif  // VONTRALE_PLATFORM_POSIX_SAMPLE_FILE_H_
