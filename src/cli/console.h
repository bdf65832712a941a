#ifndef VONTRALE_CLI_CONSOLE_H_
#define VONTRALE_CLI_CONSOLE_H_

#include <chrono>
#include <string>

#include "platform/console.h"

// Where the tool's messages go: all of them, errors included.
class Console {
 public:
  virtual ~Console() = default;
  // Progress may be held back briefly; flush() sends all that is held.
  virtual void print(const std::string& text) = 0;
  virtual void flush() {}
};

// Standard output. A terminal or a pipe gets what is printed in one piece
// at most every 30 ms, so that neither a slow console nor a program that
// shows the progress waits on the work or is left waiting for it; a file is
// written through a large buffer. The same bytes go out in the same order
// either way, UTF-8 paths shown as their characters on a terminal.
class StandardOutput final : public Console {
 public:
  StandardOutput();
  ~StandardOutput() override;
  void print(const std::string& text) override;
  // Sends out what is held.
  void flush() override;

 private:
  OutputKind kind_;
  std::string held_;  // for a terminal, written by write_to_terminal
  bool holding_ = false;
  std::chrono::steady_clock::time_point held_since_;
};

#endif  // VONTRALE_CLI_CONSOLE_H_
