#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/file_system.h"
#include "words/bank_path.h"

TEST(PosixPaths, OnlyTheSlashSeparatesDirectories) {
  // A backslash and a drive letter are ordinary characters of a file name.
  for (const char* path : {"sounds\\sfx.sbk", "C:sfx.sbk", "C:\\sfx.sbk"}) {
    OutputLocation location = locate_output(path);
    EXPECT_FALSE(location.has_directory_part) << path;
    EXPECT_EQ(location.shown_name,
              "data_" + std::string(path).substr(0, strlen(path) - 4));
  }
  EXPECT_EQ(file_name_start("/x.sbk"), 1u);
  EXPECT_EQ(file_name_start("a/b/x.sbk"), 4u);
}
