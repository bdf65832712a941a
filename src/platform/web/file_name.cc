#include "platform/file_system.h"

// A browser hands the page a file's bare name; should a name hold a slash
// all the same, what follows the last one is the name.
size_t file_name_start(const std::string& path) {
  size_t separator = path.rfind('/');
  return separator == std::string::npos ? 0 : separator + 1;
}
