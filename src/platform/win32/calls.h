#ifndef VONTRALE_PLATFORM_WIN32_CALLS_H_
#define VONTRALE_PLATFORM_WIN32_CALLS_H_

#include <windows.h>

// The Windows calls on the tool's own files whose failures the tool must
// handle, and the console event handler. The tool links them straight
// through to Windows (calls.cc); the fault tests link a build that
// fails a chosen call, as the fault shim does on Linux with LD_PRELOAD.
namespace win32 {

HANDLE create_file(const wchar_t* path, DWORD access, DWORD share,
                   DWORD disposition);
BOOL read_file(HANDLE file, void* buffer, DWORD length, DWORD* got,
               OVERLAPPED* where);
// ReadFile for the bank's read-through, which only warms the file cache:
// its own call, so that a test can see what it reads without shifting the
// count of the reads that matter.
BOOL read_through(HANDLE file, void* buffer, DWORD length, DWORD* got,
                  OVERLAPPED* where);
BOOL write_file(HANDLE file, const void* buffer, DWORD length, DWORD* put);
BOOL close_handle(HANDLE file);
// MoveFileExW with MOVEFILE_REPLACE_EXISTING.
BOOL replace_file(const wchar_t* from, const wchar_t* to);
BOOL delete_file(const wchar_t* path);
BOOL set_console_ctrl_handler(PHANDLER_ROUTINE handler);

}  // namespace win32

#endif  // VONTRALE_PLATFORM_WIN32_CALLS_H_
