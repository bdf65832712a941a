// Windows hands the command line over in UTF-16: the wide startup (wmain,
// linked with -municode) splits it by the runtime's usual rules and passes
// every character as it was typed, which the tool carries on as UTF-8.
#include <string>
#include <vector>

#include "cli/entry.h"
#include "platform/utf16.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 wchar_t");

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i)
    arguments.push_back(
        utf8_from_utf16(reinterpret_cast<const char16_t*>(argv[i])));
  return run_tool(arguments);
}

// The runtime can expand wildcards in the arguments before wmain() sees
// them. A bank path must reach the open as it was typed, so that "*.sbk"
// names no bank rather than whichever bank matched first; this definition
// keeps the expansion off whatever the toolchain's default.
extern "C" {
int _dowildcard = 0;
}
