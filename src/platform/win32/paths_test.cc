#include "platform/win32/paths.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

// The form each kind of path reaches the wide API in. Wine cannot open a
// UNC path, so the end-to-end tests cannot show that one works; this table
// shows what Windows is handed.
TEST(Win32Paths, EachKindOfPathReachesWindowsInItsLongForm) {
  // The process's own current directory decides what a path on its drive
  // without a separator means.
  wchar_t started[MAX_PATH];
  ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, started), 0u);
  ASSERT_TRUE(SetCurrentDirectoryW(L"C:\\windows"));
  const std::wstring current = L"C:\\windows\\system32";
  const struct {
    const char* path;
    const wchar_t* handed;
  } cases[] = {
      {"D:\\sounds\\x.sbk", L"\\\\?\\D:\\sounds\\x.sbk"},
      {"D:/sounds/x.sbk", L"\\\\?\\D:\\sounds\\x.sbk"},
      {"sub\\x.sbk", L"\\\\?\\C:\\windows\\system32\\sub\\x.sbk"},
      {"..\\x.sbk", L"\\\\?\\C:\\windows\\x.sbk"},
      {"\\x.sbk", L"\\\\?\\C:\\x.sbk"},           // the current drive's root
      {"C:x.sbk", L"\\\\?\\C:\\windows\\x.sbk"},  // that drive's directory
      {"D:x.sbk", L"\\\\?\\D:\\x.sbk"},
      {"x. .sbk. .", L"\\\\?\\C:\\windows\\system32\\x. .sbk"},
      {"\\\\server\\share\\x.sbk", L"\\\\?\\UNC\\server\\share\\x.sbk"},
      {"//server/share/x.sbk", L"\\\\?\\UNC\\server\\share\\x.sbk"},
      {"\\\\?\\D:\\sounds\\x.sbk", L"\\\\?\\D:\\sounds\\x.sbk"},
      {"\\\\?\\UNC\\server\\share\\x.sbk", L"\\\\?\\UNC\\server\\share\\x.sbk"},
      {"\\\\.\\D:\\x.sbk", L"\\\\.\\D:\\x.sbk"},
  };
  for (const auto& c : cases) {
    std::wstring full;
    EXPECT_TRUE(resolve_path(current, c.path, &full)) << c.path;
    EXPECT_EQ(long_form(full), c.handed) << c.path;
  }
  SetCurrentDirectoryW(started);
}

TEST(Win32Paths, BytesThatAreNoExactUtf8ResolveToNothing) {
  std::wstring full;
  for (const std::string& path :
       {std::string(), std::string("\xFF.sbk"), std::string("a\0b.sbk", 7)}) {
    EXPECT_FALSE(resolve_path(L"C:\\", path, &full)) << path;
  }
}

}  // namespace
