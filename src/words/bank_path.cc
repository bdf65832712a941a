/*
 * Recognises a bank's path by its ".sbk" ending in any case, and splits a bank's path into the
 * directory that holds it and the name of the output directory beside it.
 */
#include "words/bank_path.h"

#include "platform/file_system.h"

namespace {

bool ends_with_ignoring_case(const std::string& text, const char* suffix,
                             size_t suffix_length) {
  if (text.size() < suffix_length)
    return false;
  const char* tail = text.data() + text.size() - suffix_length;
  for (size_t i = 0; i < suffix_length; ++i) {
    char c = tail[i];
    // Only A to Z fold: the extension is plain ASCII whatever the locale.
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
    // Only the text's byte is folded, so the suffix must be given in lower case.
    if (c != suffix[i])
      return false;
  }
  return true;
}

}  // namespace

bool has_bank_extension(const std::string& path) {
  return ends_with_ignoring_case(path, ".sbk", 4);
}

OutputLocation locate_output(const std::string& bank_path) {
  OutputLocation location;
  size_t name_start = file_name_start(bank_path);
  location.has_directory_part = name_start > 0;
  location.directory_part = bank_path.substr(0, name_start);
  std::string file_name = bank_path.substr(name_start);
  // The stem stops at the last dot: "my.bank.sbk" gives "data_my.bank", and a name with no dot is
  // kept whole, rfind's npos taking the rest of the string.
  location.directory_name = "data_" + file_name.substr(0, file_name.rfind('.'));
  location.shown_name = location.directory_part + location.directory_name;
  return location;
}
