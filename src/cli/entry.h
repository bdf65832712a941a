#ifndef VONTRALE_CLI_ENTRY_H_
#define VONTRALE_CLI_ENTRY_H_

#include <string>
#include <vector>

#include "platform/console.h"

// What main() hands over to, on every platform: runs the tool on the
// machine's own file system and standard output, and returns the exit
// status. `arguments` are UTF-8, without the program's name.
int run_tool(const std::vector<std::string>& arguments);

// Whether the run ends by waiting for Enter: only when the console is the
// tool's own, as when a bank is dropped on the program in a file manager,
// whose window would otherwise close before the user can read it. Never in
// a shell or a batch file, and never with input or output redirected.
bool holds_console_open(const ConsoleState& console);

#endif  // VONTRALE_CLI_ENTRY_H_
