#ifndef VONTRALE_PLATFORM_POSIX_BANK_FILE_H_
#define VONTRALE_PLATFORM_POSIX_BANK_FILE_H_

#include <cstddef>
#include <cstdint>

#include "platform/file_system.h"
#include "platform/posix/read_ahead.h"

// The bank, open for reading: positioned reads, and a read-through before
// scattered records.
class PosixBankFile final : public InputFile {
 public:
  PosixBankFile(int fd, uint64_t size) : fd_(fd), size_(size) {}
  ~PosixBankFile() override;

  uint64_t size() const override { return size_; }
  void expect_scattered_reads(uint64_t position, uint64_t end) override;
  ReadStatus read_at(uint64_t position, void* buffer, size_t length) override;

 private:
  int fd_;
  uint64_t size_;
  ReadAhead ahead_{fd_};
};

#endif  // VONTRALE_PLATFORM_POSIX_BANK_FILE_H_
