// Standard output and the requests to stop on POSIX systems: signals.
#include <errno.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/interruption.h"

namespace {

// The signal that asked the run to stop, or 0.
volatile sig_atomic_t stop_signal = 0;

void on_stop(int signal_number) {
  stop_signal = signal_number;
}

// Catches `signal_number`, unless it was ignored when the tool started (as
// for a job started in the background). No SA_RESTART: a write blocked on
// a slow terminal returns at once.
void catch_stop_signal(int signal_number) {
  struct sigaction action = {};
  if (::sigaction(signal_number, nullptr, &action) == 0 &&
      action.sa_handler == SIG_IGN) {
    return;
  }
  action = {};
  action.sa_handler = on_stop;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal_number, &action, nullptr);
}

}  // namespace

bool stop_requested() {
  return stop_signal != 0;
}

void catch_stop_requests() {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP})
    catch_stop_signal(signal_number);
}

void end_by_interruption() {
  int signal_number = stop_signal != 0 ? stop_signal : SIGTERM;
  ::signal(signal_number, SIG_DFL);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  ::raise(signal_number);
  ::_exit(128 + signal_number);
}

OutputKind standard_output_kind() {
  struct stat info;
  if (::isatty(STDOUT_FILENO) == 1)
    return OutputKind::terminal;
  if (::fstat(STDOUT_FILENO, &info) == 0 && S_ISREG(info.st_mode))
    return OutputKind::file;
  return OutputKind::other;
}

// A terminal takes the UTF-8 bytes as they are: all of them, or as much as
// it takes before it fails (a hang-up).
void write_to_terminal(const std::string& text) {
  const char* next = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(STDOUT_FILENO, next, left);
    // A request to stop ends a write blocked on a slow terminal.
    if (n < 0 && errno == EINTR && !stop_requested())
      continue;
    if (n <= 0)
      return;
    next += n;
    left -= static_cast<size_t>(n);
  }
}

// A terminal window here belongs to its shell, never to the tool alone.
ConsoleState console_state() {
  return ConsoleState{};
}

void wait_for_enter() {}
