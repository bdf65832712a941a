#ifndef VONTRALE_PLATFORM_WIN32_PATHS_H_
#define VONTRALE_PLATFORM_WIN32_PATHS_H_

#include <string>

// How Windows spells the paths the tool hands it: in UTF-16 alone, resolved
// as Windows resolves them for any program, and in the form the wide API
// takes at any length.

std::wstring to_wide(const std::u16string& text);
bool is_separator(wchar_t c);
// Neither rooted ("\x", "C:\x") nor on a named drive ("C:x").
bool is_relative(const std::wstring& path);

// The absolute path Windows makes of `path` for any program: relative to
// the current directory, "." and ".." resolved, and a trailing dot or space
// of a name dropped, as Explorer drops them.
bool full_path(const std::wstring& path, std::wstring* full);

// The spelling of an absolute path that the wide API takes at any length,
// as it stands, without the 260-character limit: "\\?\" before a drive
// path, "\\?\UNC\" in place of a UNC path's "\\", and a path already in
// the "\\?\" or device ("\\.\") form as it is.
std::wstring long_form(const std::wstring& full);

#endif  // VONTRALE_PLATFORM_WIN32_PATHS_H_
