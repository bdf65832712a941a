// The file system on Windows: opening the bank, making and entering
// directories, and creating sample files, under their names into an empty
// folder or beside the old files on a rerun.
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/interruption.h"
#include "platform/win32/bank_file.h"
#include "platform/win32/calls.h"
#include "platform/win32/file_info.h"
#include "platform/win32/paths.h"
#include "platform/win32/sample_file.h"

namespace {

bool name_exists(DWORD error) {
  return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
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
    return std::make_unique<Win32BankFile>(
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
      return std::make_unique<Win32SampleFile>(handle, path, L"");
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
        return std::make_unique<Win32SampleFile>(handle, path, temporary);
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
  bool resolve(const std::string& path, std::wstring* full) {
    return resolve_path(current_, path, full);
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
