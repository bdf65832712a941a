#include "cli/console.h"

#include <cstdio>

#include "platform/console.h"

namespace {

// The C library would pick a buffer of a disk block or so, which costs a
// system call every hundred progress lines.
char redirected_buffer[64 * 1024];

// How long output may wait behind the work it reports: with the sample in
// hand and the time a reader takes to wake, under the 50 ms a user would
// notice.
constexpr std::chrono::milliseconds kMaxHold(30);

}  // namespace

StandardOutput::StandardOutput() : kind_(standard_output_kind()) {
  if (kind_ == OutputKind::terminal) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
  } else {
    std::setvbuf(stdout, redirected_buffer, _IOFBF, sizeof redirected_buffer);
  }
}

StandardOutput::~StandardOutput() {
  flush();
}

void StandardOutput::print(const std::string& text) {
  if (kind_ == OutputKind::terminal) {
    held_ += text;
  } else {
    std::fwrite(text.data(), 1, text.size(), stdout);
  }
  if (kind_ == OutputKind::file)
    return;
  auto now = std::chrono::steady_clock::now();
  if (!holding_) {
    holding_ = true;
    held_since_ = now;
  } else if (now - held_since_ >= kMaxHold) {
    flush();
  }
}

void StandardOutput::flush() {
  if (kind_ == OutputKind::terminal) {
    write_to_terminal(held_);
    held_.clear();
  } else {
    std::fflush(stdout);
  }
  holding_ = false;
}
