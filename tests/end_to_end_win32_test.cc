// What Windows adds: a text stream on standard output, command lines that
// the program splits itself, both slashes in paths, and drive letters.
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "tool_fixture.h"
#include "wav/wav_header.h"

namespace {

namespace fs = std::filesystem;

using Win32EndToEnd = ToolTest;

std::string with_crlf(const std::string& text) {
  std::string bytes;
  for (char c : text)
    bytes += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return bytes;
}

TEST_F(Win32EndToEnd, LineFeedsGoOutAsCrLfAndProgressEndsInALoneCr) {
  write("bank.sbk", two_samples().build());
  RunOptions options;
  options.working_directory = dir_.path();
  RunResult result = run_program(DECRUNCH_EXE, {"bank.sbk"}, options);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out,
            with_crlf(kBanner) +
                "progress: 1 of 2 files extracted ...\r"
                "progress: 2 of 2 files extracted ...\r\r\n\r\nAll done.\r\n"
                "\r\n");
}

TEST_F(Win32EndToEnd, CommandLineIsSplitByTheUsualRules) {
  make_directory("my dir");
  write("my dir/bank.sbk", two_samples().build());
  write("real.sbk", two_samples().build());
  const std::string no_path = "Error - no path specified!\n\n";
  const struct {
    const char* typed;
    int status;
    std::string message;  // empty: the run succeeds
  } cases[] = {
      {"\"my dir\\bank.sbk\"", 0, ""},
      {"my\" \"dir\\bank.sbk", 0, ""},  // quotes may group part of a word
      {"\"my dir\\bank.sbk", 0, ""},    // an unclosed quote runs to the end
      {"my dir\\bank.sbk", 5, no_path},
      {"\"my dir\\bank.sbk\" extra", 5, no_path},
      {"", 5, no_path},
      {"a\\\"b.sbk", 1, "Error - can't open sample file \"a\"b.sbk\"!\n\n"},
      // Wildcards reach the open as they are, though real.sbk matches.
      {"*.sbk", 1, "Error - can't open sample file \"*.sbk\"!\n\n"},
      {"rea?.sbk", 1, "Error - can't open sample file \"rea?.sbk\"!\n\n"},
  };
  for (const auto& c : cases) {
    RunOptions options;
    options.working_directory = dir_.path();
    RunResult result =
        checked(run_command_line(DECRUNCH_EXE, c.typed, options));
    EXPECT_EQ(result.exit_status, c.status) << c.typed;
    std::string expected =
        c.status == 0 ? progress_to(2, 2) + "\n\nAll done.\n\n" : c.message;
    EXPECT_EQ(after_banner(result), expected) << c.typed;
  }
  expect_samples(path("my dir/data_bank"), two_samples());
  EXPECT_EQ(list_directory(dir_.path()),
            (std::vector<std::string>{"my dir", "real.sbk"}));
}

TEST_F(Win32EndToEnd, BackslashesAndSlashesBothSeparateDirectories) {
  make_directory("sub");
  make_directory("sub/inner");
  make_directory("elsewhere");
  const std::string absolute =
      fs::path(path("abs.sbk")).make_preferred().string();
  const struct {
    std::string argument;
    std::string bank;
    std::string output;
    std::string working_directory;
  } cases[] = {
      {"sub\\sfx.sbk", "sub/sfx.sbk", "sub/data_sfx", ""},
      {"sub/slash.sbk", "sub/slash.sbk", "sub/data_slash", ""},
      {"sub/inner\\mixed.sbk", "sub/inner/mixed.sbk", "sub/inner/data_mixed",
       ""},
      {"..\\sub\\up.sbk", "sub/up.sbk", "sub/data_up", path("elsewhere")},
      {absolute, "abs.sbk", "data_abs", path("elsewhere")},
  };
  BankBuilder bank = three_samples();
  for (const auto& c : cases) {
    write(c.bank, bank.build());
    RunOptions options;
    options.working_directory = c.working_directory;
    RunResult result = run({c.argument}, options);
    EXPECT_EQ(result.exit_status, 0) << c.argument;
    expect_samples(path(c.output), bank);
  }
  EXPECT_EQ(
      list_directory(path("sub")),
      (std::vector<std::string>{"data_sfx", "data_slash", "data_up", "inner",
                                "sfx.sbk", "slash.sbk", "up.sbk"}));
  EXPECT_TRUE(list_directory(path("elsewhere")).empty());
}

TEST_F(Win32EndToEnd, BareDriveMeansTheRootOfTheDrive) {
  // The test's directory is the current directory of its drive, which is
  // where "C:" alone would lead; "C:\x.sbk" must put data_x in C:\ instead.
  const std::string drive = dir_.path().substr(0, 2);
  ASSERT_EQ(drive[1], ':') << dir_.path();
  std::random_device seed;
  const std::string name = "vontrale_root_test_" + std::to_string(seed());
  const std::string root = drive + "\\";
  ASSERT_TRUE(write_file(root + name + ".sbk", two_samples().build()));
  for (const std::string& argument :
       {drive + "\\" + name + ".sbk", "\\" + name + ".sbk"}) {
    RunResult result = run({argument});
    EXPECT_EQ(result.exit_status, 0) << argument;
    expect_samples(root + "data_" + name, two_samples());
    fs::remove_all(root + "data_" + name);
  }
  fs::remove(root + name + ".sbk");
  EXPECT_TRUE(list_directory(dir_.path()).empty());
}

TEST_F(Win32EndToEnd, OutputDirectoryIsShownAsTyped) {
  make_directory("sub");
  write("sub/x.sbk", two_samples().build());
  write("sub/data_x", {});  // a file where the directory should go
  RunResult result = run({"sub\\x.sbk"});
  EXPECT_EQ(result.exit_status, 3);
  EXPECT_EQ(after_banner(result),
            "Error - can't create output directory \"sub\\data_x\"!\n\n");
}

// UTF-8 spellings of the names below.
const std::string kCyrillic = "\xD0\xB7\xD0\xB2\xD1\x83\xD0\xBA\xD0\xB8";
const std::string kCjk = "\xE9\x9F\xB3\xE5\xA3\xB0";
const std::string kLatin1 = "caf\xC3\xA9";
const std::string kFullwidthBank =
    "\xEF\xBD\x82\xEF\xBD\x81\xEF\xBD\x8E\xEF\xBD\x8B";
const std::string kFullwidthBackslash = "\xEF\xBC\xBC";
const std::string kFullwidthSlash = "\xEF\xBC\x8F";

TEST_F(Win32EndToEnd, NamesInEveryLanguageReachTheirOwnFiles) {
  const BankBuilder right = three_samples();
  const BankBuilder decoy = two_samples();
  const std::string dodge =
      "x" + kFullwidthBackslash + ".." + kFullwidthBackslash + "x";
  make_directory(kCyrillic);
  make_directory("a");
  write("bank.sbk", decoy.build());  // the ASCII twin of the fullwidth name
  write("x.sbk", decoy.build());     // where the look-alike ".." would lead
  const struct {
    std::string bank;    // also the argument, as typed
    std::string output;  // the folder the samples go to
  } cases[] = {
      {kCyrillic + "\\x.sbk", kCyrillic + "/data_x"},
      {kCjk + ".sbk", "data_" + kCjk},
      {kLatin1 + ".sbk", "data_" + kLatin1},
      {kFullwidthBank + ".sbk", "data_" + kFullwidthBank},
      {"a\\" + dodge + ".sbk", "a/data_" + dodge},
      {"a\\x" + kFullwidthSlash + "y.sbk", "a/data_x" + kFullwidthSlash + "y"},
  };
  for (const auto& c : cases) {
    std::string bank_file = c.bank;
    std::replace(bank_file.begin(), bank_file.end(), '\\', '/');
    write(bank_file, right.build());
    RunResult result = run({c.bank});
    EXPECT_EQ(result.exit_status, 0) << c.bank;
    EXPECT_EQ(after_banner(result), progress_to(3, 3) + "\n\nAll done.\n\n");
    expect_samples(path(c.output), right);
  }
  // Neither the ASCII twin nor the look-alike's target was touched.
  EXPECT_FALSE(exists(path("data_bank")));
  EXPECT_FALSE(exists(path("data_x")));
  EXPECT_EQ(list_directory(path("a")).size(), 4u);
}

TEST_F(Win32EndToEnd, MessagesNameNonAsciiPathsInUtf8) {
  make_directory(kCyrillic);
  const std::string missing = kCyrillic + "\\" + kCjk + ".sbk";
  RunResult result = run({missing});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(after_banner(result),
            "Error - can't open sample file \"" + missing + "\"!\n\n");
  write(kCyrillic + "/x.sbk", two_samples().build());
  write(kCyrillic + "/data_x", {});  // a file where the folder should go
  result = run({kCyrillic + "\\x.sbk"});
  EXPECT_EQ(result.exit_status, 3);
  EXPECT_EQ(after_banner(result), "Error - can't create output directory \"" +
                                      kCyrillic + "\\data_x\"!\n\n");
}

TEST_F(Win32EndToEnd, PathsLongerThan260Characters) {
  // Three folders of 100 characters: the bank's path is over 300
  // characters long, and each sample's over 330. Wine lifts the limit for
  // the test's own file work, but for listing a folder: the test reads the
  // files by name and removes them itself.
  std::vector<std::string> folders;
  std::string relative;
  for (char c : {'a', 'b', 'c'}) {
    folders.push_back((folders.empty() ? "" : folders.back() + "/") +
                      std::string(100, c));
    relative += std::string(100, c) + "\\";
    make_directory(folders.back());
  }
  const std::string bank = folders.back() + "/x.sbk";
  const std::string output = folders.back() + "/data_x";
  write(bank, three_samples().build());
  const std::string absolute =
      native_path(path(bank)).make_preferred().u8string();
  ASSERT_GT(absolute.size(), 300u);
  for (const std::string& argument : {relative + "x.sbk", absolute}) {
    RunResult result = run({argument});
    EXPECT_EQ(result.exit_status, 0) << argument;
    EXPECT_EQ(after_banner(result), progress_to(3, 3) + "\n\nAll done.\n\n");
    for (uint32_t i = 0; i < 4; ++i) {
      std::string sample = path(output + "/" + sample_file_name(i));
      EXPECT_EQ(read_file(sample), i < 3 ? three_samples().wav(i) : Bytes{});
      fs::remove(native_path(sample));
    }
    EXPECT_TRUE(fs::remove(native_path(path(output)))) << argument;
  }
  fs::remove(native_path(path(bank)));
  for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder)
    fs::remove(native_path(path(*folder)));
}

TEST_F(Win32EndToEnd, PathsAlreadyInTheLongFormOpenAsTheyAre) {
  // A path typed in the \\?\ form, with backslashes or with slashes, is
  // handed to Windows as it stands, never prefixed a second time; the
  // output folder goes beside the bank.
  write("x.sbk", two_samples().build());
  std::string absolute = native_path(path("x.sbk")).make_preferred().u8string();
  ASSERT_EQ(absolute[1], ':') << absolute;
  std::string slashed = absolute;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  for (const std::string& argument : {"\\\\?\\" + absolute, "//?/" + slashed}) {
    RunResult result = run({argument});
    EXPECT_EQ(result.exit_status, 0) << argument;
    EXPECT_EQ(after_banner(result), progress_to(2, 2) + "\n\nAll done.\n\n")
        << argument;
    expect_samples(path("data_x"), two_samples());
    fs::remove_all(native_path(path("data_x")));
  }
}

TEST_F(Win32EndToEnd, DriveRelativePathMeansTheDrivesCurrentDirectory) {
  const std::string drive = dir_.path().substr(0, 2);
  ASSERT_EQ(drive[1], ':') << dir_.path();
  write("x.sbk", two_samples().build());
  RunResult result = run({drive + "x.sbk"});
  EXPECT_EQ(result.exit_status, 0);
  expect_samples(path("data_x"), two_samples());
  EXPECT_EQ(list_directory(dir_.path()),
            (std::vector<std::string>{"data_x", "x.sbk"}));
  // Shown as typed, drive and all; no name with a colon is ever made.
  write("y.sbk", two_samples().build());
  write("data_y", {});
  result = run({drive + "y.sbk"});
  EXPECT_EQ(result.exit_status, 3);
  EXPECT_EQ(after_banner(result), "Error - can't create output directory \"" +
                                      drive + "data_y\"!\n\n");
}

TEST_F(Win32EndToEnd, StemEndingInADotOrASpaceMakesANameExplorerOpens) {
  // Windows drops a name's trailing dots and spaces; the folder is made as
  // any program would make it, never as a name Explorer cannot open.
  const struct {
    const char* bank;
    const char* output;
  } cases[] = {{"x..sbk", "data_x"}, {"y .sbk", "data_y"}};
  for (const auto& c : cases) {
    write(c.bank, two_samples().build());
    RunResult result = run({c.bank});
    EXPECT_EQ(result.exit_status, 0) << c.bank;
    expect_samples(path(c.output), two_samples());
  }
  EXPECT_EQ(list_directory(dir_.path()),
            (std::vector<std::string>{"data_x", "data_y", "x..sbk", "y .sbk"}));
}

TEST_F(Win32EndToEnd, BankIsNeverReplacedByItsOwnSamples) {
  // The bank's only name is a sample file of its own output folder,
  // reached through a hard link: the tool must refuse to create that file,
  // not copy the bank onto itself.
  const std::string inside = "data_z/" + sample_file_name(1);
  make_directory("data_z");
  write(inside, three_samples().build());
  std::wstring link = fs::path(path("z.sbk")).wstring();
  std::wstring target = fs::path(path(inside)).wstring();
  ASSERT_TRUE(CreateHardLinkW(link.c_str(), target.c_str(), nullptr));
  RunResult result = run({"z.sbk"});
  EXPECT_EQ(result.exit_status, 3);
  EXPECT_EQ(after_banner(result), progress_to(1, 3) +
                                      "Error - can't create output file \"" +
                                      sample_file_name(1) + "\"!\n\n");
  EXPECT_EQ(read_file(path(inside)), three_samples().build());
}

}  // namespace
