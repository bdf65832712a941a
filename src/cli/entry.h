#ifndef VONTRALE_CLI_ENTRY_H_
#define VONTRALE_CLI_ENTRY_H_

#include <functional>
#include <string>
#include <vector>

#include "cli/console.h"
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

// Whether a run that ended with exit status `status` waits for Enter: as
// above, and never after the user asked it to stop (Ctrl-C), which must end
// the program at once.
bool waits_for_enter(int status, const ConsoleState& console);

// Asks for Enter, then waits for it. The prompt is sent out before the
// wait: a console that holds text back would show it only after Enter.
void prompt_and_wait(Console& console, const std::function<void()>& wait);

#endif  // VONTRALE_CLI_ENTRY_H_
