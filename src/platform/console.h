#ifndef VONTRALE_PLATFORM_CONSOLE_H_
#define VONTRALE_PLATFORM_CONSOLE_H_

#include <string>

// Standard output, the console a run was started in, and how a run that
// the user asked to stop ends. Each system's folder implements them.

// Where standard output goes. A terminal is written as it shows text:
// UTF-8 paths come out as the characters they spell.
enum class OutputKind {
  terminal,  // a console a user reads
  file,      // a regular file, read once the run is over
  other,     // a pipe, a device: another program may read it as it comes
};
OutputKind standard_output_kind();
// Sends text to the terminal; it has reached it when this returns.
void write_to_terminal(const std::string& text);

// The console a run was started in, as far as it matters to a window that
// closes when the tool ends.
struct ConsoleState {
  unsigned attached_processes = 0;  // 0 where there is no such console
  bool input_is_console = false;
  bool output_is_console = false;
};
ConsoleState console_state();
// Waits until the user presses Enter on the console.
void wait_for_enter();

// Ends the process by the request to stop that interrupted the run, as it
// would have ended without the tool catching it: the shell sees 130 after
// an interrupt, 143 after a termination.
[[noreturn]] void end_by_interruption();

#endif  // VONTRALE_PLATFORM_CONSOLE_H_
