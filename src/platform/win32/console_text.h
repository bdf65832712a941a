#ifndef VONTRALE_PLATFORM_WIN32_CONSOLE_TEXT_H_
#define VONTRALE_PLATFORM_WIN32_CONSOLE_TEXT_H_

#include <string>

// A console shows UTF-16, whatever its code page: text sent as UTF-16 shows
// every character of a path as itself, where UTF-8 bytes would be read in
// the console's code page and come out garbled.

// Sends `text` to a console: through `wide` as UTF-16, each line feed as
// CR LF, as the text stream writes them to a file; or, for bytes that are
// no exact UTF-8 and so have no UTF-16 spelling, as they are through `raw`.
void send_to_console(const std::string& text, void (*wide)(const std::wstring&),
                     void (*raw)(const std::string&));

#endif  // VONTRALE_PLATFORM_WIN32_CONSOLE_TEXT_H_
