#include "cli/entry.h"

#include "cli/console.h"
#include "cli/driver.h"

int run_tool(const std::vector<std::string>& arguments) {
  StandardOutput console;
  int status = run_decrunch(arguments, *make_native_file_system(), console);
  if (holds_console_open(console_state())) {
    console.print("Press Enter to close this window.");
    wait_for_enter();
  }
  return status;
}

bool holds_console_open(const ConsoleState& console) {
  return console.attached_processes == 1 && console.input_is_console &&
         console.output_is_console;
}
