// What only a POSIX system has: pipes and symbolic links where files go, a
// file-size limit, a root directory to write in, long paths, a terminal.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tool_fixture.h"
#include "wav/sample_extractor.h"
#include "wav/wav_header.h"

namespace {

const Bytes kPcm = pcm_format(2, 22050, 16);

using PosixEndToEnd = ToolTest;

TEST_F(PosixEndToEnd, PipeIsNotABank) {
  ASSERT_EQ(mkfifo(path("pipe.sbk").c_str(), 0666), 0);
  RunResult result = run({"pipe.sbk"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(after_banner(result),
            "Error - can't open sample file \"pipe.sbk\"!\n\n");
  EXPECT_EQ(list_directory(dir_.path()), std::vector<std::string>{"pipe.sbk"});
}

TEST_F(PosixEndToEnd, BankInTheRootDirectory) {
  // A bank path like /x.sbk puts the output under /; use a bank made for
  // this test and clean up after it.
  if (access("/", W_OK) != 0)
    GTEST_SKIP() << "the root directory is read-only";
  std::string name = "vontrale_root_test_" + std::to_string(getpid());
  std::string bank_path = "/" + name + ".sbk";
  ASSERT_TRUE(write_file(bank_path, three_samples().build()));
  RunResult result = run({bank_path});
  EXPECT_EQ(result.exit_status, 0);
  expect_samples("/data_" + name, three_samples());
  for (const std::string& file : list_directory("/data_" + name)) {
    unlink(("/data_" + name + "/" + file).c_str());
  }
  rmdir(("/data_" + name).c_str());
  unlink(bank_path.c_str());
}

TEST_F(PosixEndToEnd, PathsLongerThan255Characters) {
  std::string directory;
  for (int i = 0; i < 4; ++i) {
    directory += (i ? "/" : "") + std::string(90, char('a' + i));
    make_directory(directory);
  }
  std::string stem(200, 's');
  std::string bank = directory + "/" + stem + ".sbk";
  ASSERT_GT(bank.size(), 255u);
  write(bank, three_samples().build());
  RunResult result = run({bank});
  EXPECT_EQ(result.exit_status, 0);
  expect_samples(path(directory + "/data_" + stem), three_samples());
}

TEST_F(PosixEndToEnd, LinksAndPipesBearingSampleNamesAreReplaced) {
  // On a rerun each name is taken by something a careless tool would write
  // into or through: a symbolic link to a file, a hard link, a pipe, a
  // dangling symbolic link. A one-sample bank meets each at its only name,
  // a four-sample bank all four at once.
  enum Occupant { kSymlink, kHardLink, kPipe, kDangling, kKinds };
  for (uint32_t count : {1u, 4u}) {
    for (int first = 0; first < (count == 1 ? kKinds : 1); ++first) {
      const std::string what =
          std::to_string(count) + " sample(s), from " + std::to_string(first);
      std::filesystem::remove_all(path("data_bank"));
      write("victim", {'k', 'e', 'e', 'p'});
      write("victim2", {'a', 'l', 's', 'o'});
      BankBuilder old, fresh;
      for (uint32_t i = 0; i < count; ++i) {
        old.add(kPcm, Bytes(500, uint8_t(i)));
        fresh.add(kPcm, Bytes(3, uint8_t(9 - i)));
      }
      write("bank.sbk", old.build());
      ASSERT_EQ(run({"bank.sbk"}).exit_status, 0) << what;
      for (uint32_t i = 0; i < count; ++i) {
        const std::string name = path("data_bank/" + sample_file_name(i));
        ASSERT_EQ(unlink(name.c_str()), 0);
        switch ((first + static_cast<int>(i)) % kKinds) {
          case kSymlink:
            ASSERT_EQ(symlink(path("victim").c_str(), name.c_str()), 0);
            break;
          case kHardLink:
            ASSERT_EQ(link(path("victim2").c_str(), name.c_str()), 0);
            break;
          case kPipe:
            ASSERT_EQ(mkfifo(name.c_str(), 0666), 0);
            break;
          case kDangling:
            ASSERT_EQ(symlink("nowhere", name.c_str()), 0);
            break;
        }
      }
      write("bank.sbk", fresh.build());
      RunResult result = run({"bank.sbk"});
      EXPECT_EQ(result.exit_status, 0) << what;
      // Regular files before anything is read: reading a pipe left there
      // would hang the test.
      for (uint32_t i = 0; i < count; ++i) {
        struct stat info;
        ASSERT_EQ(
            lstat(path("data_bank/" + sample_file_name(i)).c_str(), &info), 0);
        ASSERT_TRUE(S_ISREG(info.st_mode)) << what << " " << i;
      }
      expect_samples(path("data_bank"), fresh);
      EXPECT_EQ(read_file(path("victim")), (Bytes{'k', 'e', 'e', 'p'})) << what;
      EXPECT_EQ(read_file(path("victim2")), (Bytes{'a', 'l', 's', 'o'}))
          << what;
      EXPECT_FALSE(exists(path("data_bank/nowhere"))) << what;
    }
  }
}

TEST_F(PosixEndToEnd, FileSizeLimitIsAFailedWriteNotAKill) {
  // The first file is 84 bytes; the second crosses the 100-byte limit.
  BankBuilder bank;
  bank.add(kPcm, Bytes(40, 1)).add(kPcm, Bytes(100, 2));
  write("bank.sbk", bank.build());
  RunOptions options;
  options.file_size_limit = 100;
  RunResult result = run({"bank.sbk"}, options);
  EXPECT_EQ(result.exit_status, 3);
  EXPECT_EQ(after_banner(result),
            progress(1, 2) +
                "Error - can't write output file \"sample0001.wav\"!\n\n");
  EXPECT_EQ(read_file(path("data_bank/sample0000.wav")), bank.wav(0));
}

TEST_F(PosixEndToEnd, BankIsNeverReplacedByItsOwnSamples) {
  // The bank's only name is a sample file of its own output folder,
  // reached through a symbolic link or a hard link.
  const struct {
    const char* bank;
    const char* folder;
    uint32_t sample;  // the index whose file is the bank
    bool hard;
  } cases[] = {{"y.sbk", "data_y", 0, false}, {"z.sbk", "data_z", 1, true}};
  for (const auto& c : cases) {
    const std::string inside =
        std::string(c.folder) + "/" + sample_file_name(c.sample);
    make_directory(c.folder);
    write(inside, three_samples().build());
    const std::string target = c.hard ? path(inside) : inside;
    ASSERT_EQ(c.hard ? link(target.c_str(), path(c.bank).c_str())
                     : symlink(target.c_str(), path(c.bank).c_str()),
              0);
    RunResult result = run({c.bank});
    EXPECT_EQ(result.exit_status, 3) << c.bank;
    EXPECT_EQ(after_banner(result), progress_to(c.sample, 3) +
                                        "Error - can't create output file \"" +
                                        sample_file_name(c.sample) + "\"!\n\n");
    EXPECT_EQ(read_file(path(inside)), three_samples().build()) << c.bank;
  }
}

TEST_F(PosixEndToEnd, ReaderThatGoesAwayDoesNotStopTheExtraction) {
  BankBuilder bank;
  for (int i = 0; i < 3000; ++i)
    bank.add(kPcm, Bytes(i % 7, uint8_t(i)));
  write("bank.sbk", bank.build());
  RunOptions options;
  options.launcher = {"bash", "-c",
                      "\"$0\" \"$@\" | head -c 10; exit ${PIPESTATUS[0]}"};
  RunResult result = run({"bank.sbk"}, options);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, std::string(kBanner).substr(0, 10));
  expect_samples(path("data_bank"), bank);
}

TEST_F(PosixEndToEnd, ConcurrentRunsAllSucceedWithCompleteFiles) {
  BankBuilder bank;
  for (int i = 0; i < 400; ++i)
    bank.add(kPcm, Bytes(i * 13 % 5000, uint8_t(i)));
  write("bank.sbk", bank.build());
  // Four runs at once, into an empty folder and then over their own files.
  RunOptions options;
  options.launcher = {
      "bash", "-c",
      "for i in 1 2 3 4; do \"$0\" \"$@\" > /dev/null & pids+=($!); done; "
      "for p in \"${pids[@]}\"; do wait $p || exit 1; done"};
  for (int round = 0; round < 2; ++round) {
    RunResult result = run({"bank.sbk"}, options);
    EXPECT_EQ(result.exit_status, 0) << round;
    expect_samples(path("data_bank"), bank);
  }
}

TEST_F(PosixEndToEnd, ControlBytesInPathsAreShownEscaped) {
  // A name that would retitle the window and clear the screen.
  RunResult result = run({"a\x1b]0;PWNED\a\x1b[2J.sbk"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(after_banner(result),
            "Error - can't open sample file "
            "\"a\\x1b]0;PWNED\\x07\\x1b[2J.sbk\"!\n\n");
  write("\t\x7f\xc3\xa9.sbk", two_samples().build());
  write("data_\t\x7f\xc3\xa9", {});  // a file where the folder should go
  result = run({"\t\x7f\xc3\xa9.sbk"});
  EXPECT_EQ(result.exit_status, 3);
  // UTF-8 goes out as it is.
  EXPECT_EQ(after_banner(result),
            "Error - can't create output directory "
            "\"data_\\x09\\x7f\xc3\xa9\"!\n\n");
}

}  // namespace
