/*
 * Declares the bank's read-only file over an open Windows handle. Its size is taken once at
 * construction and size() returns it unchanged; reads name their own position, and a
 * ReadThroughSpan member lasts across calls.
 */
#ifndef VONTRALE_PLATFORM_WIN32_BANK_FILE_H_
#define VONTRALE_PLATFORM_WIN32_BANK_FILE_H_

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "platform/file_system.h"
#include "platform/read_through_span.h"

// The bank, open for reading: positioned reads, and a read-through before
// scattered records.
class Win32BankFile final : public InputFile {
 public:
  Win32BankFile(HANDLE handle, uint64_t size) : handle_(handle), size_(size) {}
  ~Win32BankFile() override;

  uint64_t size() const override { return size_; }
  void expect_scattered_reads(uint64_t position, uint64_t end) override;
  ReadStatus read_at(uint64_t position, void* buffer, size_t length) override;

 private:
  // 256 << 10 is 262,144 bytes (256 KiB).
  static constexpr DWORD kReadThrough = DWORD{256} << 10;

  HANDLE handle_;
  uint64_t size_;
  ReadThroughSpan span_;
};

#endif  // VONTRALE_PLATFORM_WIN32_BANK_FILE_H_
