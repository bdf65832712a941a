#include "platform/win32/bank_file.h"

#include <algorithm>
#include <memory>
#include <new>

#include "platform/interruption.h"
#include "platform/win32/calls.h"
#include "platform/win32/file_info.h"

namespace {

// A quarter of the memory: what the file cache keeps of a file read through
// once, with room left for everything else.
uint64_t memory_quarter() {
  MEMORYSTATUSEX memory = {};
  memory.dwLength = sizeof memory;
  return GlobalMemoryStatusEx(&memory) ? memory.ullTotalPhys / 4 : 0;
}

}  // namespace

Win32BankFile::~Win32BankFile() {
  win32::close_handle(handle_);
}

// Reads the span through in sequence, a piece at a time, so that the
// scattered reads after it find the bank in the file cache. Windows has no
// cheap look into that cache, so a warm bank pays a copy too: small beside
// what creating its files costs here. A span larger than a quarter of the
// memory would not stay in the cache, and is left alone.
void Win32BankFile::expect_scattered_reads(uint64_t position, uint64_t end) {
  end = std::min(end, size_);
  if (!span_.take(position, end, memory_quarter()))
    return;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kReadThrough]);
  for (uint64_t at = position; buffer && at < end && !stop_requested();
       at += kReadThrough) {
    OVERLAPPED where = at_position(at);
    DWORD piece =
        static_cast<DWORD>(std::min<uint64_t>(kReadThrough, end - at));
    DWORD got = 0;
    // A failure here only means the tool's own reads go to the disk, and
    // find out for themselves.
    if (!win32::read_through(handle_, buffer.get(), piece, &got, &where) ||
        got == 0)
      return;
  }
}

ReadStatus Win32BankFile::read_at(uint64_t position, void* buffer,
                                  size_t length) {
  char* out = static_cast<char*>(buffer);
  while (length > 0) {
    OVERLAPPED where = at_position(position);
    DWORD piece = static_cast<DWORD>(length < kMaxPiece ? length : kMaxPiece);
    DWORD got = 0;
    if (!win32::read_file(handle_, out, piece, &got, &where)) {
      return GetLastError() == ERROR_HANDLE_EOF ? ReadStatus::end_of_file
                                                : ReadStatus::failed;
    }
    if (got == 0)
      return ReadStatus::end_of_file;
    out += got;
    position += got;
    length -= got;
  }
  return ReadStatus::ok;
}
