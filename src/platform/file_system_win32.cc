#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/file_system.h"
#include "platform/utf16.h"

namespace {

// ReadFile and WriteFile count in DWORDs; a piece stays well inside that.
const size_t kMaxPiece = size_t{1} << 30;

OVERLAPPED at_position(uint64_t position) {
  OVERLAPPED where = {};
  where.Offset = static_cast<DWORD>(position & 0xFFFFFFFFu);
  where.OffsetHigh = static_cast<DWORD>(position >> 32);
  return where;
}

class Win32InputFile final : public InputFile {
 public:
  Win32InputFile(HANDLE handle, uint64_t size) : handle_(handle), size_(size) {}
  ~Win32InputFile() override { CloseHandle(handle_); }

  uint64_t size() const override { return size_; }

  ReadStatus read_at(uint64_t position, void* buffer, size_t length) override {
    char* out = static_cast<char*>(buffer);
    while (length > 0) {
      // A position in the OVERLAPPED block reads there on a synchronous
      // handle: 64 bits, nothing kept between reads.
      OVERLAPPED where = at_position(position);
      DWORD piece = static_cast<DWORD>(length < kMaxPiece ? length : kMaxPiece);
      DWORD got = 0;
      if (!ReadFile(handle_, out, piece, &got, &where)) {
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

 private:
  HANDLE handle_;
  uint64_t size_;
};

class Win32OutputFile final : public OutputFile {
 public:
  explicit Win32OutputFile(HANDLE handle) : handle_(handle) {}
  ~Win32OutputFile() override { close(); }

  bool write(const ConstBuffer* buffers, size_t count) override {
    for (size_t i = 0; i < count; ++i) {
      const char* next = static_cast<const char*>(buffers[i].data);
      size_t left = buffers[i].size;
      while (left > 0) {
        DWORD piece = static_cast<DWORD>(left < kMaxPiece ? left : kMaxPiece);
        DWORD put = 0;
        if (!WriteFile(handle_, next, piece, &put, nullptr) || put == 0)
          return false;
        next += put;
        left -= put;
      }
    }
    return true;
  }

  bool close() override {
    if (handle_ == INVALID_HANDLE_VALUE)
      return true;
    bool closed = CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE handle_;
};

bool name_exists(DWORD error) {
  return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

std::wstring to_wide(const std::u16string& text) {
  return std::wstring(text.begin(), text.end());
}

bool is_separator(wchar_t c) {
  return c == L'\\' || c == L'/';
}

// Neither rooted ("\x", "C:\x") nor on a named drive ("C:x").
bool is_relative(const std::wstring& path) {
  return !is_separator(path[0]) && !(path.size() > 1 && path[1] == L':');
}

// The absolute path Windows makes of `path` for any program: relative to
// the current directory, "." and ".." resolved, and a trailing dot or space
// of a name dropped, as Explorer drops them.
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

// The spelling of an absolute path that the wide API takes at any length,
// as it stands, without the 260-character limit.
std::wstring long_form(const std::wstring& full) {
  if (full.compare(0, 4, L"\\\\?\\") == 0 ||
      full.compare(0, 4, L"\\\\.\\") == 0)
    return full;
  if (full.compare(0, 2, L"\\\\") == 0)
    return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// Paths arrive as UTF-8 and go to Windows as UTF-16 alone: no conversion
// through a code page, which would turn look-alikes such as a fullwidth
// backslash into real separators and open another file.
//
// The driver's "current directory" is kept here, as an absolute path; the
// process's own current directory never changes, since it cannot hold a
// path of more than 260 characters.
class Win32FileSystem final : public FileSystem {
 public:
  std::unique_ptr<InputFile> open_input(const std::string& path) override {
    std::wstring full;
    if (!resolve(path, &full))
      return nullptr;
    // A directory cannot be opened this way at all; a device or a pipe can,
    // and is refused by its type.
    HANDLE handle = CreateFileW(long_form(full).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
      return nullptr;
    LARGE_INTEGER size;
    if (GetFileType(handle) != FILE_TYPE_DISK ||
        !GetFileSizeEx(handle, &size)) {
      CloseHandle(handle);
      return nullptr;
    }
    return std::make_unique<Win32InputFile>(
        handle, static_cast<uint64_t>(size.QuadPart));
  }

  std::unique_ptr<OutputFile> create_output(const std::string& name) override {
    std::wstring full;
    if (!resolve_made_name(name, &full))
      return nullptr;
    const std::wstring path = long_form(full);
    // CREATE_NEW never opens what is already there, so nothing is written
    // through an existing name (a hard link, say): the old file is deleted
    // and the creation tried again. Deleting a directory fails, which ends it.
    for (int attempt = 0; attempt < 3; ++attempt) {
      HANDLE handle =
          CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle != INVALID_HANDLE_VALUE)
        return std::make_unique<Win32OutputFile>(handle);
      if (!name_exists(GetLastError()))
        return nullptr;
      if (!DeleteFileW(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
        return nullptr;
    }
    return nullptr;
  }

  bool make_directory(const std::string& name) override {
    std::wstring full;
    return resolve_made_name(name, &full) &&
           (CreateDirectoryW(long_form(full).c_str(), nullptr) ||
            name_exists(GetLastError()));
  }

  bool change_directory(const std::string& path) override {
    std::wstring full;
    if (!resolve(path, &full))
      return false;
    DWORD attributes = GetFileAttributesW(long_form(full).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return false;
    }
    current_ = full;
    return true;
  }

 private:
  // The absolute path of `path` from the directory entered last; false
  // when it is not exact UTF-8 or Windows cannot resolve it.
  bool resolve(const std::string& path, std::wstring* full) {
    std::u16string utf16;
    if (path.empty() || !utf16_from_utf8(path, &utf16))
      return false;
    std::wstring wide = to_wide(utf16);
    if (!current_.empty() && is_relative(wide)) {
      wide = current_ + (is_separator(current_.back()) ? L"" : L"\\") + wide;
    }
    return full_path(wide, full);
  }

  // A name the tool makes: a colon in it would name an NTFS stream of
  // another file, never a file or a directory of its own.
  bool resolve_made_name(const std::string& name, std::wstring* full) {
    return name.find(':') == std::string::npos && resolve(name, full);
  }

  std::wstring current_;
};

}  // namespace

std::unique_ptr<FileSystem> make_native_file_system() {
  return std::make_unique<Win32FileSystem>();
}

// Windows takes either slash between directories; a path on a named drive
// without one, as in C:x.sbk, is in that drive's current directory.
size_t file_name_start(const std::string& path) {
  size_t separator = path.find_last_of("\\/");
  if (separator != std::string::npos)
    return separator + 1;
  bool on_drive = path.size() >= 2 && path[1] == ':' &&
                  ((path[0] >= 'A' && path[0] <= 'Z') ||
                   (path[0] >= 'a' && path[0] <= 'z'));
  return on_drive ? 2 : 0;
}

// A console, not merely any character device: NUL is one of those too, and
// wants no unbuffered writes.
bool standard_output_is_terminal() {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

// The console shows UTF-16, whatever its code page: every character of a
// path comes out as itself. Line feeds go out as CR LF, as the text stream
// writes them to a file.
void write_to_terminal(const std::string& text) {
  std::u16string utf16;
  if (!utf16_from_utf8(text, &utf16)) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return;
  }
  std::wstring lines;
  for (char16_t c : utf16) {
    if (c == u'\n')
      lines.push_back(L'\r');
    lines.push_back(static_cast<wchar_t>(c));
  }
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  const wchar_t* next = lines.data();
  size_t left = lines.size();
  while (left > 0) {
    // Older consoles take only so much in one call.
    DWORD piece = static_cast<DWORD>(left < 8192 ? left : 8192);
    DWORD put = 0;
    if (!WriteConsoleW(out, next, piece, &put, nullptr) || put == 0)
      return;
    next += put;
    left -= put;
  }
}

ConsoleState console_state() {
  ConsoleState state;
  DWORD processes[2];
  state.attached_processes = GetConsoleProcessList(processes, 2);
  DWORD mode;
  state.input_is_console =
      GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode);
  state.output_is_console =
      GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode);
  return state;
}

void wait_for_enter() {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  wchar_t typed[64];
  DWORD got = 0;
  while (ReadConsoleW(in, typed, 64, &got, nullptr) && got > 0) {
    for (DWORD i = 0; i < got; ++i) {
      if (typed[i] == L'\r' || typed[i] == L'\n')
        return;
    }
  }
}
