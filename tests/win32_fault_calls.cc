// The Windows calls of the tool, failing as a failing disk or a locked file
// would: linked into vontrale_decrunch_faults.exe, the tool the Windows
// fault tests run. The faults are named in the environment as
// VONTRALE_FAULT=<fault>[,<fault>...], each
// <call>:<n>[+][:short|:CTRL_C|:CTRL_BREAK]: the n-th call (counted from 1),
// or with "+" the n-th and every later one, of ReadFile, WriteFile,
// CloseHandle (of files written), MoveFileExW, CreateFileW or DeleteFileW.
// A fault fails the call; with ":short" a WriteFile takes only half of what
// it was given and succeeds, as a write to a pipe or a network drive may;
// with a console event's name, the call goes through and the console
// handler then receives that event, as from a user's Ctrl-C or Ctrl-Break.
// The read-through's reads never fail; they are logged (read_through).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/win32/calls.h"

namespace {

struct Fault {
  std::string call;
  long nth = 0;
  bool from_then_on = false;
  DWORD event = 0;
  bool raises_event = false;
  bool short_write = false;
};

const std::vector<Fault>& faults() {
  static const std::vector<Fault> parsed = [] {
    std::vector<Fault> all;
    const char* spec = std::getenv("VONTRALE_FAULT");
    while (spec != nullptr && *spec != '\0') {
      const char* colon = std::strchr(spec, ':');
      if (colon == nullptr)
        break;
      Fault f;
      f.call.assign(spec, colon);
      char* rest = nullptr;
      f.nth = std::strtol(colon + 1, &rest, 10);
      f.from_then_on = *rest == '+';
      rest += f.from_then_on ? 1 : 0;
      f.short_write = std::strncmp(rest, ":short", 6) == 0;
      if (std::strncmp(rest, ":CTRL_C", 7) == 0) {
        f.raises_event = true;
        f.event = CTRL_C_EVENT;
      } else if (std::strncmp(rest, ":CTRL_BREAK", 11) == 0) {
        f.raises_event = true;
        f.event = CTRL_BREAK_EVENT;
      }
      all.push_back(f);
      spec = std::strchr(rest, ',');
      spec = spec != nullptr ? spec + 1 : nullptr;
    }
    return all;
  }();
  return parsed;
}

// The fault this call is to suffer, if any; counts the calls of its kind.
const Fault* strikes(const char* call) {
  static std::vector<std::pair<std::string, long>> counts;
  long* count = nullptr;
  for (auto& [name, n] : counts) {
    if (name == call)
      count = &n;
  }
  if (count == nullptr) {
    counts.emplace_back(call, 0);
    count = &counts.back().second;
  }
  ++*count;
  for (const Fault& f : faults()) {
    if (f.call == call &&
        (*count == f.nth || (f.from_then_on && *count > f.nth)))
      return &f;
  }
  return nullptr;
}

PHANDLER_ROUTINE console_handler = nullptr;
std::set<HANDLE> written;  // handles of files open for writing

DWORD WINAPI deliver(void* event) {
  console_handler(static_cast<DWORD>(reinterpret_cast<uintptr_t>(event)));
  return 0;
}

// Fails the call, or lets it through and then delivers its console event
// on a thread of its own, as Windows does, and waits for the handler.
bool fails(const Fault* f) {
  return f != nullptr && !f->raises_event && !f->short_write;
}

void after(const Fault* f) {
  if (f == nullptr || !f->raises_event || console_handler == nullptr)
    return;
  HANDLE thread = CreateThread(
      nullptr, 0, deliver,
      reinterpret_cast<void*>(static_cast<uintptr_t>(f->event)), 0, nullptr);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
}

}  // namespace

namespace win32 {

HANDLE create_file(const wchar_t* path, DWORD access, DWORD share,
                   DWORD disposition) {
  const Fault* f = strikes("CreateFileW");
  if (fails(f)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE handle = CreateFileW(path, access, share, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle != INVALID_HANDLE_VALUE && (access & GENERIC_WRITE))
    written.insert(handle);
  after(f);
  return handle;
}

BOOL read_file(HANDLE file, void* buffer, DWORD length, DWORD* got,
               OVERLAPPED* where) {
  const Fault* f = strikes("ReadFile");
  if (fails(f)) {
    SetLastError(ERROR_CRC);
    return FALSE;
  }
  BOOL result = ReadFile(file, buffer, length, got, where);
  after(f);
  return result;
}

// Each read-through's offset and length, one line each, go to the file
// named by VONTRALE_READ_THROUGH_LOG, where a test reads them.
BOOL read_through(HANDLE file, void* buffer, DWORD length, DWORD* got,
                  OVERLAPPED* where) {
  const char* log = std::getenv("VONTRALE_READ_THROUGH_LOG");
  if (log != nullptr) {
    const uint64_t at = uint64_t{where->OffsetHigh} << 32 | where->Offset;
    if (FILE* out = std::fopen(log, "a")) {
      std::fprintf(out, "%llu %lu\n", static_cast<unsigned long long>(at),
                   static_cast<unsigned long>(length));
      std::fclose(out);
    }
  }
  return ReadFile(file, buffer, length, got, where);
}

BOOL write_file(HANDLE file, const void* buffer, DWORD length, DWORD* put) {
  const Fault* f = strikes("WriteFile");
  if (fails(f)) {
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  if (f != nullptr && f->short_write && length > 1)
    length /= 2;
  BOOL result = WriteFile(file, buffer, length, put, nullptr);
  after(f);
  return result;
}

BOOL close_handle(HANDLE file) {
  bool was_written = written.erase(file) > 0;
  const Fault* f = was_written ? strikes("CloseHandle") : nullptr;
  BOOL result = CloseHandle(file);
  if (fails(f)) {
    // As a failed close on a network drive: the handle is gone all the same.
    SetLastError(ERROR_NETNAME_DELETED);
    return FALSE;
  }
  after(f);
  return result;
}

BOOL replace_file(const wchar_t* from, const wchar_t* to) {
  const Fault* f = strikes("MoveFileExW");
  if (fails(f)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  BOOL result = MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING);
  after(f);
  return result;
}

BOOL delete_file(const wchar_t* path) {
  const Fault* f = strikes("DeleteFileW");
  if (fails(f)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  BOOL result = DeleteFileW(path);
  after(f);
  return result;
}

BOOL set_console_ctrl_handler(PHANDLER_ROUTINE handler) {
  console_handler = handler;
  return SetConsoleCtrlHandler(handler, TRUE);
}

}  // namespace win32
