#ifndef VONTRALE_PLATFORM_WIN32_PATHS_H_
#define VONTRALE_PLATFORM_WIN32_PATHS_H_

#include <string>

// How Windows is handed the paths the tool works with: in UTF-16 alone,
// never through a code page, which would turn look-alikes such as a
// fullwidth backslash into real separators and open another file; resolved
// as Windows resolves them for any program; and in the form the wide API
// takes at any length.

// The absolute path of `path`, as typed in UTF-8, from the directory
// `current` (absolute; empty for the process's own): "." and ".." resolved,
// a name's trailing dots and spaces dropped, as Explorer drops them, and a
// drive without a separator ("C:x") taken as that drive's current
// directory. False when the bytes are not exact UTF-8 or Windows cannot
// resolve them: no name is ever guessed at.
bool resolve_path(const std::wstring& current, const std::string& path,
                  std::wstring* full);

// The spelling of an absolute path that the wide API takes at any length,
// as it stands, without the 260-character limit: "\\?\" before a drive
// path, "\\?\UNC\" in place of a UNC path's "\\", and a path already in
// the "\\?\" or device ("\\.\") form as it is.
std::wstring long_form(const std::wstring& full);

#endif  // VONTRALE_PLATFORM_WIN32_PATHS_H_
