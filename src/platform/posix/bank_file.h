#ifndef VONTRALE_PLATFORM_POSIX_BANK_FILE_H_
#define VONTRALE_PLATFORM_POSIX_BANK_FILE_H_

#include <cstddef>
#include <cstdint>

#include "platform/file_system.h"
#include "platform/posix/read_ahead.h"

// The bank, open for reading: positioned reads for the reader's windows,
// and a mapping that large samples are written from without a copy into
// this process.
class PosixBankFile final : public InputFile {
 public:
  PosixBankFile(int fd, uint64_t size) : fd_(fd), size_(size) {}
  ~PosixBankFile() override;

  uint64_t size() const override { return size_; }
  bool supports_direct_append() const override { return true; }
  void expect_scattered_reads(uint64_t position, uint64_t end) override;
  ReadStatus read_at(uint64_t position, void* buffer, size_t length) override;

  // Up to `wanted` bytes of the bank from `position` on, mapped, and in
  // *size how many; null when nothing there can be mapped. The bytes are
  // good until the next call, and only for the kernel to read, inside
  // write(): a page that cannot be read in (an I/O error, a bank cut short
  // meanwhile) then fails the write with EFAULT instead of raising SIGBUS.
  const char* view(uint64_t position, uint64_t wanted, size_t* size);

 private:
  bool refresh(uint64_t position);
  void let_go();
  void unmap();

  int fd_;
  uint64_t size_;
  ReadAhead ahead_{fd_};
  void* map_ = nullptr;
  uint64_t start_ = 0, end_ = 0;
  uint64_t since_check_ = 0;  // bytes given out since the last check
  uint64_t touched_from_ = UINT64_MAX, touched_to_ = 0;  // and where
};

#endif  // VONTRALE_PLATFORM_POSIX_BANK_FILE_H_
