#ifndef VONTRALE_PLATFORM_WIN32_FILE_INFO_H_
#define VONTRALE_PLATFORM_WIN32_FILE_INFO_H_

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

// ReadFile and WriteFile count in DWORDs; a piece stays well inside that.
constexpr size_t kMaxPiece = size_t{1} << 30;

// A position in an OVERLAPPED block reads or writes there on a synchronous
// handle: 64 bits, nothing kept between calls.
OVERLAPPED at_position(uint64_t position);

// Which file a handle or a name stands for: its volume and its index there,
// so that a file can be told apart from another put under its name
// meanwhile, and the bank from a sample file that is a link to it.
struct FileIdentity {
  DWORD volume = 0, high = 0, low = 0;
  bool operator==(const FileIdentity& other) const {
    return volume == other.volume && high == other.high && low == other.low;
  }
};

// The identity of the open `handle`, and whether it is a directory.
bool identity_of(HANDLE handle, FileIdentity* identity,
                 bool* directory = nullptr);
// What bears `path` now, without following a link; false when nothing can
// be asked of it.
bool look_at(const std::wstring& path, FileIdentity* identity, bool* directory);

#endif  // VONTRALE_PLATFORM_WIN32_FILE_INFO_H_
