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
    if (status != kExitInterrupted && holds_console_open(console_state())) {
      console.print("Press Enter to close this window.");
      wait_for_enter();
    }
  }  // standard output is written out here, interrupted or not
  if (status == kExitInterrupted || file_system->interrupted())
    end_by_interruption();
  return status;
}

bool holds_console_open(const ConsoleState& console) {
  return console.attached_processes == 1 && console.input_is_console &&
         console.output_is_console;
}
