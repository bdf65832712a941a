#ifndef VONTRALE_PLATFORM_UTF16_H_
#define VONTRALE_PLATFORM_UTF16_H_

#include <string>

// Paths travel through the tool as UTF-8 bytes; Windows names files in
// UTF-16. Both directions are exact: nothing is ever replaced by a look-alike
// or a replacement character, so a path names the same file after the round
// trip or none at all.
//
// Windows file names may hold a lone surrogate, which no UTF-8 text can
// carry; it is written in the three-byte form UTF-8 would give its code
// point (the extension known as WTF-8), and read back from that form only.

std::string utf8_from_utf16(const std::u16string& text);

// False for bytes that utf8_from_utf16 never makes: a malformed or overlong
// sequence, a code point past U+10FFFF, a surrogate pair spelled as two
// three-byte sequences, or a NUL, which would cut a path short.
bool utf16_from_utf8(const std::string& text, std::u16string* wide);

#endif  // VONTRALE_PLATFORM_UTF16_H_
