/*
 * Builds the tool's failure messages from bank and extract statuses, quoting any path it names so
 * that the path's control bytes come out as escapes.
 */
#include "words/messages.h"

const char kBadExtension[] = "bad file extension, only *.sbk supported";

std::string quoted(const std::string& path) {
  static const char kHex[] = "0123456789abcdef";
  std::string shown = "\"";
  for (char c : path) {
    unsigned char byte = static_cast<unsigned char>(c);
    // Bytes below 0x20 and DEL become \xNN in lower-case hex, so a tab (0x09) shows as \x09; bytes
    // of 0x80 and up pass as they are, keeping UTF-8 whole.
    if (byte < 0x20 || byte == 0x7F) {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xF];
    } else {
      shown += c;
    }
  }
  return shown + "\"";
}

std::string bank_failure(BankStatus status, const std::string& bank_path) {
  // Every status other than read_failed, ok included, gives the format message.
  return status == BankStatus::read_failed
             ? "can't read sample file " + quoted(bank_path)
             : "invalid file format";
}

std::string extract_failure(ExtractStatus status, uint32_t index,
                            const std::string& bank_path,
                            const std::string& file_name) {
  const std::string sample = "sample " + std::to_string(index);
  switch (status) {
    case ExtractStatus::done:
    case ExtractStatus::interrupted:
      break;
    case ExtractStatus::runs_past_end:
      return "invalid file format, " + sample +
             " runs past the end of the file";
    case ExtractStatus::too_large:
      return "invalid file format, " + sample + " is too large for a WAV file";
    case ExtractStatus::read_failed:
      return "can't read sample file " + quoted(bank_path);
    case ExtractStatus::cannot_create:
      return "can't create output file " + quoted(file_name);
    case ExtractStatus::no_memory:
      return "can't allocate memory";
    case ExtractStatus::write_failed:
      return "can't write output file " + quoted(file_name);
  }
  // Reached for done and interrupted, and for any value outside the named cases, giving the empty
  // string.
  return std::string();
}

std::string directory_failure(const std::string& shown_name) {
  return "can't create output directory " + quoted(shown_name);
}
