/*
 * Converts UTF-8 to UTF-16 and widens each unit, putting CR before each LF; text that fails
 * conversion goes to `raw` unchanged, in one call.
 */
#include "platform/win32/console_text.h"

#include "platform/utf16.h"

void send_to_console(const std::string& text, void (*wide)(const std::wstring&),
                     void (*raw)(const std::string&)) {
  std::u16string utf16;
  if (!utf16_from_utf8(text, &utf16)) {
    raw(text);
    return;
  }
  std::wstring lines;
  for (char16_t c : utf16) {
    if (c == u'\n')
      lines.push_back(L'\r');
    lines.push_back(static_cast<wchar_t>(c));
  }
  wide(lines);
}
