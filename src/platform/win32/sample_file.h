#ifndef VONTRALE_PLATFORM_WIN32_SAMPLE_FILE_H_
#define VONTRALE_PLATFORM_WIN32_SAMPLE_FILE_H_

#include <windows.h>

#include <string>

#include "platform/file_system.h"
#include "platform/win32/file_info.h"

// A sample file being written: under its own name into an empty place, or
// under `temporary` beside an old file, which closing moves it over.
class Win32SampleFile final : public OutputFile {
 public:
  Win32SampleFile(HANDLE handle, std::wstring path, std::wstring temporary)
      : handle_(handle),
        path_(std::move(path)),
        temporary_(std::move(temporary)) {}
  ~Win32SampleFile() override { discard(); }

  bool write(const ConstBuffer* buffers, size_t count) override;
  bool close() override;
  void discard() override;

 private:
  void remove_written(const FileIdentity* mine);

  HANDLE handle_;
  std::wstring path_;       // empty once closed or discarded
  std::wstring temporary_;  // empty when written under its own name
};

#endif  // VONTRALE_PLATFORM_WIN32_SAMPLE_FILE_H_
