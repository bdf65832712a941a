#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "platform/console.h"
#include "temp_dir.h"

namespace {

// What standard_output_kind() says with standard output on `handle`.
OutputKind kind_with_output_on(HANDLE handle) {
  HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
  EXPECT_TRUE(SetStdHandle(STD_OUTPUT_HANDLE, handle));
  OutputKind kind = standard_output_kind();
  SetStdHandle(STD_OUTPUT_HANDLE, saved);
  return kind;
}

TEST(Win32Console, TellsAFileFromWhatAnotherProgramReads) {
  // A pipe (`| more`, a front end) reads progress as it comes, and NUL is a
  // character device: neither may be taken for a file read after the run.
  TempDir dir;
  HANDLE read_end = nullptr, write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
  const std::wstring file = std::filesystem::path(dir / "out.txt").wstring();
  HANDLE file_handle =
      CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                  FILE_ATTRIBUTE_NORMAL, nullptr);
  HANDLE null_handle = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file_handle, INVALID_HANDLE_VALUE);
  ASSERT_NE(null_handle, INVALID_HANDLE_VALUE);
  const struct {
    const char* what;
    HANDLE handle;
    OutputKind kind;
  } cases[] = {
      {"pipe", write_end, OutputKind::other},
      {"file", file_handle, OutputKind::file},
      {"NUL", null_handle, OutputKind::other},
  };
  for (const auto& c : cases)
    EXPECT_EQ(kind_with_output_on(c.handle), c.kind) << c.what;
  for (HANDLE handle : {read_end, write_end, file_handle, null_handle})
    CloseHandle(handle);
}

}  // namespace
