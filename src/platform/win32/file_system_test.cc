#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/file_system.h"
#include "words/bank_path.h"

TEST(Win32Paths, DirectoryPartEndsAtEitherSlashOrAtTheDrive) {
  const struct {
    const char* path;
    const char* directory_part;
    const char* directory_name;
    const char* shown_name;
  } cases[] = {
      {"sounds\\sfx.sbk", "sounds\\", "data_sfx", "sounds\\data_sfx"},
      {"a\\b/c.sbk", "a\\b/", "data_c", "a\\b/data_c"},
      {"a/b\\c.d.sbk", "a/b\\", "data_c.d", "a/b\\data_c.d"},
      {"C:\\x.sbk", "C:\\", "data_x", "C:\\data_x"},  // the drive's root
      {"\\x.sbk", "\\", "data_x", "\\data_x"},  // the current drive's root
      {"\\\\server\\share\\x.sbk", "\\\\server\\share\\", "data_x",
       "\\\\server\\share\\data_x"},
      // On a named drive without a separator: that drive's current
      // directory, and the colon never reaches a name the tool makes.
      {"C:x.sbk", "C:", "data_x", "C:data_x"},
      {"z:.sbk", "z:", "data_", "z:data_"},
      {"C:sub\\x.sbk", "C:sub\\", "data_x", "C:sub\\data_x"},
      // Look-alikes of separators are characters of a name (UTF-8 of
      // U+FF3C and U+FF0F, the fullwidth backslash and slash).
      {"a\xEF\xBC\xBC"
       "b\xEF\xBC\x8F"
       "c.sbk",
       "",
       "data_a\xEF\xBC\xBC"
       "b\xEF\xBC\x8F"
       "c",
       "data_a\xEF\xBC\xBC"
       "b\xEF\xBC\x8F"
       "c"},
  };
  for (const auto& c : cases) {
    OutputLocation location = locate_output(c.path);
    EXPECT_EQ(location.has_directory_part, c.directory_part[0] != '\0')
        << c.path;
    EXPECT_EQ(location.directory_part, c.directory_part) << c.path;
    EXPECT_EQ(location.directory_name, c.directory_name) << c.path;
    EXPECT_EQ(location.shown_name, c.shown_name) << c.path;
  }
}

TEST(Win32FileSystem, NamesThatCannotBeSpeltExactlyOpenNothing) {
  std::unique_ptr<FileSystem> file_system = make_native_file_system();
  // Bytes that are no UTF-8 would need a replacement character, and a NUL
  // would cut the name short: either could name another file.
  for (const std::string& path :
       {std::string("\xFF.sbk"), std::string("a\0b.sbk", 7),
        std::string("\xC0\xAF.sbk")}) {
    EXPECT_EQ(file_system->open_input(path), nullptr);
    EXPECT_FALSE(file_system->make_directory(path));
  }
  // A colon in a name the tool makes would name an NTFS stream.
  EXPECT_FALSE(file_system->make_directory("data_a:b"));
  EXPECT_EQ(file_system->create_output("sample:0.wav"), nullptr);
}
