#include "cli/entry.h"

#include <gtest/gtest.h>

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
