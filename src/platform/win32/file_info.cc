/*
 * Splits a 64-bit position into an OVERLAPPED's two halves and reads a file's volume serial and
 * index; look_at opens a name briefly just for that identity.
 */
#include "platform/win32/file_info.h"

// For position 0x100000010, Offset is 0x10 and OffsetHigh is 1; all other fields stay zero.
OVERLAPPED at_position(uint64_t position) {
  OVERLAPPED where = {};
  where.Offset = static_cast<DWORD>(position & 0xFFFFFFFFu);
  where.OffsetHigh = static_cast<DWORD>(position >> 32);
  return where;
}

bool identity_of(HANDLE handle, FileIdentity* identity, bool* directory) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info))
    return false;
  identity->volume = info.dwVolumeSerialNumber;
  identity->high = info.nFileIndexHigh;
  identity->low = info.nFileIndexLow;
  if (directory != nullptr)
    *directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return true;
}

// Opening for no access at all takes nothing from others.
bool look_at(const std::wstring& path, FileIdentity* identity,
             bool* directory) {
  // FILE_FLAG_BACKUP_SEMANTICS lets a directory open, and FILE_FLAG_OPEN_REPARSE_POINT gives the
  // link itself, not its target.
  HANDLE handle = CreateFileW(
      path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING,
      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    return false;
  bool known = identity_of(handle, identity, directory);
  CloseHandle(handle);
  return known;
}
