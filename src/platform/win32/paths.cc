/*
 * Turns a UTF-8 path into an absolute UTF-16 path and its long form. resolve_path rejects empty or
 * non-UTF-8 input, puts the kept current directory before a relative path, then lets
 * GetFullPathNameW resolve the rest.
 */
#include "platform/win32/paths.h"

#include <windows.h>

#include "platform/utf16.h"

namespace {

std::wstring to_wide(const std::u16string& text) {
  return std::wstring(text.begin(), text.end());
}

bool is_separator(wchar_t c) {
  return c == L'\\' || c == L'/';
}

// Neither rooted ("\x", "C:\x") nor on a named drive ("C:x").
bool is_relative(const std::wstring& path) {
  // resolve_path calls this only after rejecting an empty path, so path[0] is in range.
  return !is_separator(path[0]) && !(path.size() > 1 && path[1] == L':');
}

// What GetFullPathNameW makes of `path`, however long.
bool full_path(const std::wstring& path, std::wstring* full) {
  DWORD size = MAX_PATH;
  for (;;) {
    std::wstring buffer(size, L'\0');
    DWORD length = GetFullPathNameW(path.c_str(), size, &buffer[0], nullptr);
    if (length == 0)
      return false;
    // A return below size is the length written; otherwise it is the size needed, terminator
    // included, and the loop retries with that.
    if (length < size) {
      buffer.resize(length);
      *full = buffer;
      return true;
    }
    size = length;
  }
}

}  // namespace

bool resolve_path(const std::wstring& current, const std::string& path,
                  std::wstring* full) {
  std::u16string utf16;
  if (path.empty() || !utf16_from_utf8(path, &utf16))
    return false;
  std::wstring wide = to_wide(utf16);
  if (!current.empty() && is_relative(wide))
    wide = current + (is_separator(current.back()) ? L"" : L"\\") + wide;
  return full_path(wide, full);
}

std::wstring long_form(const std::wstring& full) {
  if (full.compare(0, 4, L"\\\\?\\") == 0 ||
      full.compare(0, 4, L"\\\\.\\") == 0)
    return full;
  if (full.compare(0, 2, L"\\\\") == 0)
    return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}
