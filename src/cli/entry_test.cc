/*
 * Checks the rules for holding the console window open against the console states a user meets.
 * Also checks that the prompt is flushed before the wait, using a console that logs prints,
 * flushes and the wait in one sequence.
 */
#include "cli/entry.h"

#include <gtest/gtest.h>

#include "cli/driver.h"

TEST(Entry, HoldsOnlyAConsoleOfItsOwn) {
  const struct {
    unsigned processes;
    bool input, output;
    bool held;
  } cases[] = {
      {1, true, true, true},    // started from a file manager
      {2, true, true, false},   // a command prompt shares the console
      {3, true, true, false},   // a batch file under a command prompt
      {0, true, true, false},   // no console to count (Linux)
      {1, false, true, false},  // input redirected
      {1, true, false, false},  // output redirected
      {1, false, false, false},
  };
  for (const auto& c : cases) {
    ConsoleState state;
    state.attached_processes = c.processes;
    state.input_is_console = c.input;
    state.output_is_console = c.output;
    EXPECT_EQ(holds_console_open(state), c.held)
        << c.processes << " " << c.input << " " << c.output;
  }
}

// Failures wait just as success does, so the error stays readable in the tool's own window; only a
// stop request skips the wait.
TEST(Entry, WaitsForEnterOnlyAfterARunNotStoppedByTheUser) {
  ConsoleState own;
  own.attached_processes = 1;
  own.input_is_console = own.output_is_console = true;
  ConsoleState shared = own;
  shared.attached_processes = 2;
  const struct {
    const char* what;
    int status;
    // Bound to the local states own and shared, which outlive the table.
    const ConsoleState& console;
    bool waits;
  } cases[] = {
      {"done, own window", kExitSuccess, own, true},
      {"damaged bank, own window", kExitInvalidBank, own, true},
      {"no memory, own window", kExitNoMemory, own, true},
      {"Ctrl-C, own window", kExitInterrupted, own, false},
      {"done, command prompt", kExitSuccess, shared, false},
      {"Ctrl-C, command prompt", kExitInterrupted, shared, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(waits_for_enter(c.status, c.console), c.waits) << c.what;
}

// Records what reaches the console, and when the wait comes.
class RecordingConsole final : public Console {
 public:
  void print(const std::string& text) override { events.push_back(text); }
  void flush() override { events.push_back("(flush)"); }
  std::vector<std::string> events;
};

TEST(Entry, PromptIsSentOutBeforeTheWait) {
  RecordingConsole console;
  // The wait is logged into the same list as the console's events, so the expected order shows the
  // flush came before the wait.
  prompt_and_wait(console, [&console] { console.events.push_back("(wait)"); });
  EXPECT_EQ(console.events,
            (std::vector<std::string>{"Press Enter to close this window.",
                                      "(flush)", "(wait)"}));
}
