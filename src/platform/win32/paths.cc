#include "platform/win32/paths.h"

#include <windows.h>

std::wstring to_wide(const std::u16string& text) {
  return std::wstring(text.begin(), text.end());
}

bool is_separator(wchar_t c) {
  return c == L'\\' || c == L'/';
}

bool is_relative(const std::wstring& path) {
  return !is_separator(path[0]) && !(path.size() > 1 && path[1] == L':');
}

bool full_path(const std::wstring& path, std::wstring* full) {
  DWORD size = MAX_PATH;
  for (;;) {
    std::wstring buffer(size, L'\0');
    DWORD length = GetFullPathNameW(path.c_str(), size, &buffer[0], nullptr);
    if (length == 0)
      return false;
    if (length < size) {
      buffer.resize(length);
      *full = buffer;
      return true;
    }
    size = length;
  }
}

std::wstring long_form(const std::wstring& full) {
  if (full.compare(0, 4, L"\\\\?\\") == 0 ||
      full.compare(0, 4, L"\\\\.\\") == 0)
    return full;
  if (full.compare(0, 2, L"\\\\") == 0)
    return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}
