#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "temp_dir.h"

namespace {

// What standard_output_kind() says with standard output on `fd`.
OutputKind kind_with_output_on(int fd) {
  std::fflush(stdout);
  int saved = dup(STDOUT_FILENO);
  EXPECT_GE(saved, 0);
  EXPECT_EQ(dup2(fd, STDOUT_FILENO), STDOUT_FILENO);
  OutputKind kind = standard_output_kind();
  dup2(saved, STDOUT_FILENO);
  close(saved);
  return kind;
}

TEST(PosixConsole, TellsATerminalAFileAndWhatAnotherProgramReads) {
  // A program that reads progress as it comes (`| tee`, a front end over a
  // pipe or a FIFO) must never be taken for a file read after the run.
  TempDir dir;
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int fifo_fd = open(fifo.c_str(), O_RDWR);  // RDWR: no reader to wait for
  int file_fd = open((dir / "out.txt").c_str(), O_WRONLY | O_CREAT, 0600);
  int null_fd = open("/dev/null", O_WRONLY);
  int terminal_fd = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(fifo_fd, 0);
  ASSERT_GE(file_fd, 0);
  ASSERT_GE(null_fd, 0);
  const struct {
    const char* what;
    int fd;
    OutputKind kind;
  } cases[] = {
      {"pipe", pipe_ends[1], OutputKind::other},
      {"FIFO", fifo_fd, OutputKind::other},
      {"regular file", file_fd, OutputKind::file},
      {"/dev/null", null_fd, OutputKind::other},
  };
  for (const auto& c : cases)
    EXPECT_EQ(kind_with_output_on(c.fd), c.kind) << c.what;
  if (terminal_fd >= 0 && grantpt(terminal_fd) == 0 &&
      unlockpt(terminal_fd) == 0) {
    int follower = open(ptsname(terminal_fd), O_RDWR | O_NOCTTY);
    ASSERT_GE(follower, 0);
    EXPECT_EQ(kind_with_output_on(follower), OutputKind::terminal);
    close(follower);
  } else {
    ADD_FAILURE() << "no pseudo-terminal to test with";
  }
  for (int fd :
       {pipe_ends[0], pipe_ends[1], fifo_fd, file_fd, null_fd, terminal_fd}) {
    close(fd);
  }
}

}  // namespace
