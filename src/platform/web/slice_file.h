#ifndef VONTRALE_PLATFORM_WEB_SLICE_FILE_H_
#define VONTRALE_PLATFORM_WEB_SLICE_FILE_H_

#include <cstdint>

#include "platform/file_system.h"

// A bank the user chose in the page, read a slice at a time by the page's
// worker: the bank is never read whole, so a bank of gigabytes needs no
// more memory than a small one. Each open bank is known by the number the
// worker gave its file. The worker gives the module
// `readSlice(bank, position, pointer, length, done, asyncify)`, which copies
// the slice into the module's memory and calls `done` with how many bytes it
// copied, or -1 when the browser could not read the file: at once, or
// later, once the page has read the slice for it.
class SliceFile final : public InputFile {
 public:
  SliceFile(unsigned bank, uint64_t size) : bank_(bank), size_(size) {}
  uint64_t size() const override { return size_; }
  ReadStatus read_at(uint64_t position, void* buffer, size_t length) override;

 private:
  unsigned bank_;
  uint64_t size_;
};

#endif  // VONTRALE_PLATFORM_WEB_SLICE_FILE_H_
