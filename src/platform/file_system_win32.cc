#include <windows.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "platform/interruption.h"
#include "platform/utf16.h"
#include "platform/win32_calls.h"

namespace {

// ReadFile and WriteFile count in DWORDs; a piece stays well inside that.
const size_t kMaxPiece = size_t{1} << 30;

OVERLAPPED at_position(uint64_t position) {
  OVERLAPPED where = {};
  where.Offset = static_cast<DWORD>(position & 0xFFFFFFFFu);
  where.OffsetHigh = static_cast<DWORD>(position >> 32);
  return where;
}

// The identity of an open file: its volume and its index there.
struct FileIdentity {
  DWORD volume = 0, high = 0, low = 0;
  bool operator==(const FileIdentity& other) const {
    return volume == other.volume && high == other.high && low == other.low;
  }
};

// The identity of the open `handle`, and whether it is a directory.
bool identity_of(HANDLE handle, FileIdentity* identity,
                 bool* directory = nullptr) {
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

// What bears `path` now, without following a link; false when nothing can
// be asked of it. Opening for no access at all takes nothing from others.
bool look_at(const std::wstring& path, FileIdentity* identity,
             bool* directory) {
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

class Win32InputFile final : public InputFile {
 public:
  Win32InputFile(HANDLE handle, uint64_t size) : handle_(handle), size_(size) {}
  ~Win32InputFile() override { win32::close_handle(handle_); }

  uint64_t size() const override { return size_; }

  // Reads the span through in sequence, a piece at a time, so that the
  // scattered reads after it find the bank in the file cache. Windows has
  // no cheap look into that cache, so a warm bank pays a copy too: small
  // beside what creating its files costs here. A span larger than a
  // quarter of the memory would not stay in the cache, and is left alone.
  void expect_scattered_reads(uint64_t position, uint64_t end) override {
    end = std::min(end, size_);
    if (end <= position || (position >= read_from_ && end <= read_to_) ||
        end - position > memory_quarter()) {
      return;
    }
    read_from_ = position;
    read_to_ = end;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kReadThrough]);
    for (uint64_t at = position; buffer && at < end && !stop_requested();
         at += kReadThrough) {
      OVERLAPPED where = at_position(at);
      DWORD piece =
          static_cast<DWORD>(std::min<uint64_t>(kReadThrough, end - at));
      DWORD got = 0;
      // Not through the seam: a failure here only means the tool's own
      // reads go to the disk, and find out for themselves.
      if (!ReadFile(handle_, buffer.get(), piece, &got, &where) || got == 0)
        return;
    }
  }

  ReadStatus read_at(uint64_t position, void* buffer, size_t length) override {
    char* out = static_cast<char*>(buffer);
    while (length > 0) {
      // A position in the OVERLAPPED block reads there on a synchronous
      // handle: 64 bits, nothing kept between reads.
      OVERLAPPED where = at_position(position);
      DWORD piece = static_cast<DWORD>(length < kMaxPiece ? length : kMaxPiece);
      DWORD got = 0;
      if (!win32::read_file(handle_, out, piece, &got, &where)) {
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
  static constexpr DWORD kReadThrough = DWORD{256} << 10;

  static uint64_t memory_quarter() {
    MEMORYSTATUSEX memory = {};
    memory.dwLength = sizeof memory;
    return GlobalMemoryStatusEx(&memory) ? memory.ullTotalPhys / 4 : 0;
  }

  HANDLE handle_;
  uint64_t size_;
  uint64_t read_from_ = 0, read_to_ = 0;  // the span read through last
};

// Written under its own name into an empty place, or under `temporary`
// beside an old file, which closing moves it over.
class Win32OutputFile final : public OutputFile {
 public:
  Win32OutputFile(HANDLE handle, std::wstring path, std::wstring temporary)
      : handle_(handle),
        path_(std::move(path)),
        temporary_(std::move(temporary)) {}
  ~Win32OutputFile() override { discard(); }

  bool write(const ConstBuffer* buffers, size_t count) override {
    for (size_t i = 0; i < count; ++i) {
      const char* next = static_cast<const char*>(buffers[i].data);
      size_t left = buffers[i].size;
      while (left > 0) {
        if (stop_requested())
          return false;
        DWORD piece = static_cast<DWORD>(left < kMaxPiece ? left : kMaxPiece);
        DWORD put = 0;
        if (!win32::write_file(handle_, next, piece, &put) || put == 0)
          return false;
        next += put;
        left -= put;
      }
    }
    return true;
  }

  bool close() override {
    if (handle_ == INVALID_HANDLE_VALUE)
      return false;
    bool closed = win32::close_handle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    if (closed && (temporary_.empty() ||
                   win32::replace_file(temporary_.c_str(), path_.c_str()))) {
      temporary_.clear();
      path_.clear();
      return true;
    }
    // What the file system refused to keep is gone with its handle, so it
    // cannot be told apart from a file another run has put under the name
    // meanwhile; a failed close is rare enough to remove it anyway.
    remove_written(nullptr);
    return false;
  }

  void discard() override {
    if (handle_ == INVALID_HANDLE_VALUE)
      return;
    FileIdentity mine;
    bool known = identity_of(handle_, &mine);
    win32::close_handle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    remove_written(known ? &mine : nullptr);
  }

 private:
  // Removes the file this one made, and where `mine` tells it apart, only
  // that: a file another run has put under the name meanwhile stays.
  void remove_written(const FileIdentity* mine) {
    FileIdentity there;
    bool directory = false;
    if (!temporary_.empty()) {
      win32::delete_file(temporary_.c_str());
    } else if (!path_.empty() && look_at(path_, &there, &directory) &&
               !directory && (mine == nullptr || there == *mine)) {
      win32::delete_file(path_.c_str());
    }
    temporary_.clear();
    path_.clear();
  }

  HANDLE handle_;
  std::wstring path_;       // empty once closed or discarded
  std::wstring temporary_;  // empty when written under its own name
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
    HANDLE handle =
        win32::create_file(long_form(full).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    if (handle == INVALID_HANDLE_VALUE)
      return nullptr;
    LARGE_INTEGER size;
    FileIdentity identity;
    if (GetFileType(handle) != FILE_TYPE_DISK ||
        !GetFileSizeEx(handle, &size) || !identity_of(handle, &identity)) {
      win32::close_handle(handle);
      return nullptr;
    }
    opened_.push_back(identity);
    return std::make_unique<Win32InputFile>(
        handle, static_cast<uint64_t>(size.QuadPart));
  }

  std::unique_ptr<OutputFile> create_output(const std::string& name) override {
    std::wstring full;
    if (!resolve_made_name(name, &full))
      return nullptr;
    const std::wstring path = long_form(full);
    // CREATE_NEW never opens what is already there, so nothing is written
    // through an existing name (a hard link, say). Others may read the new
    // file, and rename another over it, as a second run does.
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_DELETE;
    HANDLE handle =
        win32::create_file(path.c_str(), GENERIC_WRITE, share, CREATE_NEW);
    if (handle != INVALID_HANDLE_VALUE)
      return std::make_unique<Win32OutputFile>(handle, path, L"");
    FileIdentity old;
    bool directory = false;
    if (!name_exists(GetLastError()) ||
        (look_at(path, &old, &directory) &&
         (directory ||
          std::find(opened_.begin(), opened_.end(), old) != opened_.end()))) {
      return nullptr;
    }
    // Beside it, under a name no sample bears, unique to this run and file.
    size_t base = path.find_last_of(L'\\') + 1;
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::wstring temporary = path.substr(0, base) + L"." + path.substr(base) +
                               L"." + std::to_wstring(GetCurrentProcessId()) +
                               L"." + std::to_wstring(++temporaries_) + L".tmp";
      handle = win32::create_file(temporary.c_str(), GENERIC_WRITE, share,
                                  CREATE_NEW);
      if (handle != INVALID_HANDLE_VALUE)
        return std::make_unique<Win32OutputFile>(handle, path, temporary);
      if (!name_exists(GetLastError()))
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

  bool interrupted() const override { return stop_requested(); }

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
  std::vector<FileIdentity> opened_;  // every file open_input opened
  unsigned long temporaries_ = 0;
};

}  // namespace

std::unique_ptr<FileSystem> make_native_file_system() {
  catch_stop_requests();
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
