/*
 * Runs the tool as a child process on POSIX systems. run_program builds the command from the
 * launcher, an optional emulator, the program and its arguments. It connects standard output to a
 * pipe or pseudo-terminal and standard error to a pipe, then forks. The child, in exec_child,
 * applies the working directory and resource limits before exec; the parent closes its write ends
 * and drains both streams until they close or the deadline passes. On a timeout the process group
 * is killed, and waitpid then collects how the child ended.
 */
#include "process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace {

[[noreturn]] void exec_child(const std::vector<std::string>& command,
                             const RunOptions& options, int out, int err) {
  // A group of its own, so that a run out of time is killed with all it
  // started.
  setpgid(0, 0);
  dup2(out, STDOUT_FILENO);
  dup2(err, STDERR_FILENO);
  if (!options.working_directory.empty() &&
      chdir(options.working_directory.c_str()) != 0) {
    // Exit code 126 tells a failed chdir apart from the 127 of a failed exec.
    _exit(126);
  }
  const struct {
    int resource;
    long long value;
  } limits[] = {{RLIMIT_FSIZE, options.file_size_limit},
                {RLIMIT_AS, options.address_space_limit}};
  for (const auto& limit : limits) {
    if (limit.value < 0)
      continue;
    // Soft and hard limits are set alike, so the tool cannot raise them again.
    rlimit both{static_cast<rlim_t>(limit.value),
                static_cast<rlim_t>(limit.value)};
    setrlimit(limit.resource, &both);
  }
  std::vector<char*> argv;
  for (const std::string& word : command) {
    argv.push_back(const_cast<char*>(word.c_str()));
  }
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

// Reads both streams to their ends; a pseudo-terminal's end shows as EIO.
// False when the deadline came first.
bool drain(int out, int err, std::chrono::steady_clock::time_point deadline,
           RunResult& result) {
  pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_count = 2;
  while (open_count > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      break;
    // Any poll error other than EINTR ends the loop with streams still open, which the caller
    // treats as a timeout.
    if (poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR)
      break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0)
        continue;
      char buffer[65536];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  for (pollfd& fd : fds) {
    if (fd.fd >= 0)
      close(fd.fd);
  }
  return open_count == 0;
}

}  // namespace

RunResult run_program(const std::string& program,
                      const std::vector<std::string>& arguments,
                      const RunOptions& options) {
  std::vector<std::string> command = options.launcher;
  // Another processor's program runs through its emulator.
  if (*VONTRALE_EMULATOR != '\0')
    command.push_back(VONTRALE_EMULATOR);
  command.push_back(program);
  command.insert(command.end(), arguments.begin(), arguments.end());

  int out[2], err[2];
  // A pseudo-terminal makes the tool see a terminal on standard output; standard error stays a
  // pipe either way.
  if (options.output_to_terminal) {
    if (openpty(&out[0], &out[1], nullptr, nullptr, nullptr) != 0)
      std::abort();
  } else if (pipe(out) != 0) {
    std::abort();
  }
  if (pipe(err) != 0)
    std::abort();
  pid_t pid = fork();
  if (pid == 0) {
    close(out[0]);
    close(err[0]);
    exec_child(command, options, out[1], err[1]);
  }
  // Without closing the parent's write ends, drain would never see end of stream after the child
  // exits and would wait out the deadline.
  close(out[1]);
  close(err[1]);
  RunResult result;
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::seconds(options.time_limit_seconds);
  if (!drain(out[0], err[0], deadline, result)) {
    result.timed_out = true;
    // The negative pid signals the whole group the child made with setpgid, reaching whatever the
    // tool started.
    kill(-pid, SIGKILL);
  }
  int status = 0;
  // Reaped even after a timeout, so no zombie stays and the kill shows up in result.signal.
  waitpid(pid, &status, 0);
  if (WIFEXITED(status))
    result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status))
    result.signal = WTERMSIG(status);
  return result;
}

// POSIX text streams translate nothing, so any bytes are accepted unchanged.
bool text_from_output(const std::string& bytes, std::string* text) {
  // A line feed goes out as itself.
  *text = bytes;
  return true;
}
