/*
 * Passes the arguments after the program name, or none when argc is 0, to run_tool.
 */
#include <string>
#include <vector>

#include "cli/entry.h"

int main(int argc, char** argv) {
  return run_tool(
      std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
}
