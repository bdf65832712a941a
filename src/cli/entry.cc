/*
 * Connects the driver to the real machine: runs it on the native file system and standard output,
 * and may hold the tool's own console window open for Enter. Then it either ends the process by
 * the user's stop request or returns the status.
 */
#include "cli/entry.h"

#include <memory>

#include "cli/console.h"
#include "cli/driver.h"
#include "platform/file_system.h"

int run_tool(const std::vector<std::string>& arguments) {
  std::unique_ptr<FileSystem> file_system = make_native_file_system();
  int status;
  {
    StandardOutput console;
    status = run_decrunch(arguments, *file_system, console);
    if (waits_for_enter(status, console_state()))
      prompt_and_wait(console, wait_for_enter);
  }  // standard output is written out here, interrupted or not
  // The file system is asked too, so a request the run did not report still ends the process.
  if (status == kExitInterrupted || file_system->interrupted())
    end_by_interruption();
  return status;
}

bool holds_console_open(const ConsoleState& console) {
  return console.attached_processes == 1 && console.input_is_console &&
         console.output_is_console;
}

bool waits_for_enter(int status, const ConsoleState& console) {
  return status != kExitInterrupted && holds_console_open(console);
}

void prompt_and_wait(Console& console, const std::function<void()>& wait) {
  console.print("Press Enter to close this window.");
  console.flush();
  wait();
}
