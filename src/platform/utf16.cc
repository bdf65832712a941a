/*
 * Converts file names between UTF-16 and UTF-8 in both directions. utf8_from_utf16 joins each
 * valid surrogate pair into one code point and lets a lone surrogate through to append_utf8 as its
 * three-byte form. utf16_from_utf8 decodes with next_code_point, splits code points past the BMP
 * back into pairs, and refuses NUL and a pair spelled as two sequences.
 */
#include "platform/utf16.h"

#include <cstdint>

namespace {

bool is_high_surrogate(uint32_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}

bool is_low_surrogate(uint32_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

void append_utf8(std::string* out, uint32_t c) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | c >> 6));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | c >> 12));
    out->push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | c >> 18));
    out->push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Decodes the sequence at text[*at], moving *at past it; false for anything
// but the shortest form of a code point up to U+10FFFF.
bool next_code_point(const std::string& text, size_t* at, uint32_t* c) {
  const auto byte = [&](size_t i) {
    return static_cast<unsigned char>(text[i]);
  };
  unsigned char lead = byte(*at);
  size_t length;
  uint32_t smallest;
  if (lead < 0x80) {
    *c = lead;
    *at += 1;
    return true;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    // Lead bytes C0 and C1 could only start overlong two-byte forms, so the range begins at C2.
    length = 2, smallest = 0x80, *c = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, smallest = 0x800, *c = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, smallest = 0x10000, *c = lead & 0x07u;
  } else {
    return false;
  }
  // The remaining bytes must hold the whole sequence: a lone "\xC3" at the end fails here.
  if (text.size() - *at < length)
    return false;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(*at + i) & 0xC0) != 0x80)
      return false;
    *c = *c << 6 | (byte(*at + i) & 0x3Fu);
  }
  *at += length;
  // Overlong forms fail here: E0 80 AF decodes to 0x2F, below 0x800. F4 90 80 80 gives 0x110000,
  // past the limit.
  return *c >= smallest && *c <= 0x10FFFF;
}

}  // namespace

std::string utf8_from_utf16(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (is_high_surrogate(c) && i + 1 < text.size() &&
        is_low_surrogate(text[i + 1])) {
      // For example, D83C DFB5 gives 0x10000 + (0x3C << 10) + 0x3B5 = 0x1F3B5.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
      ++i;
    }
    append_utf8(&out, c);
  }
  return out;
}

bool utf16_from_utf8(const std::string& text, std::u16string* wide) {
  // The result is built in a local, so *wide keeps its old value whenever false is returned.
  std::u16string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    uint32_t c;
    if (!next_code_point(text, &at, &c) || c == 0)
      return false;
    // A surrogate decoded from a three-byte form is below 0x10000, so it skips this branch and is
    // pushed as itself.
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
      continue;
    }
    // A pair must come as one four-byte sequence, or two names would share
    // one spelling in UTF-16.
    if (is_low_surrogate(c) && !out.empty() && is_high_surrogate(out.back()))
      return false;
    out.push_back(static_cast<char16_t>(c));
  }
  *wide = std::move(out);
  return true;
}
