/*
 * Forwards each call one to one to its Windows counterpart, adding only fixed arguments: no
 * security attributes or template file for CreateFileW, no OVERLAPPED for writes, and TRUE to add
 * the console handler rather than remove it.
 */
#include "platform/win32/calls.h"

namespace win32 {

// Returns INVALID_HANDLE_VALUE on failure, with the reason in GetLastError, which callers check.
HANDLE create_file(const wchar_t* path, DWORD access, DWORD share,
                   DWORD disposition) {
  return CreateFileW(path, access, share, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

BOOL read_file(HANDLE file, void* buffer, DWORD length, DWORD* got,
               OVERLAPPED* where) {
  return ReadFile(file, buffer, length, got, where);
}

BOOL read_through(HANDLE file, void* buffer, DWORD length, DWORD* got,
                  OVERLAPPED* where) {
  return ReadFile(file, buffer, length, got, where);
}

BOOL write_file(HANDLE file, const void* buffer, DWORD length, DWORD* put) {
  // Writes at the file pointer, which each successful call moves on by `put` bytes.
  return WriteFile(file, buffer, length, put, nullptr);
}

BOOL close_handle(HANDLE file) {
  return CloseHandle(file);
}

BOOL replace_file(const wchar_t* from, const wchar_t* to) {
  return MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING);
}

BOOL delete_file(const wchar_t* path) {
  return DeleteFileW(path);
}

BOOL set_console_ctrl_handler(PHANDLER_ROUTINE handler) {
  return SetConsoleCtrlHandler(handler, TRUE);
}

}  // namespace win32
