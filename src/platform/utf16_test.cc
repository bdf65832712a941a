#include "platform/utf16.h"

#include <gtest/gtest.h>

TEST(Utf16, EveryNameSurvivesTheRoundTrip) {
  const std::u16string names[] = {
      u"bank.sbk",
      u"\u0437\u0432\u0443\u043a\u0438\\x.sbk",  // Cyrillic folder
      u"\u97f3\u58f0.sbk",                       // CJK
      u"caf\u00e9.sbk",                          // Latin-1
      u"\uff42\uff41\uff4e\uff4b\uff3c.sbk",     // fullwidth, backslash too
      u"\U0001F3B5.sbk",                         // past the BMP: a pair
      u"a\xD800.sbk",                            // lone high surrogate
      u"\xDC00\xD800",                           // low before high: no pair
      u"\xD800",
  };
  for (const std::u16string& name : names) {
    std::u16string back;
    ASSERT_TRUE(utf16_from_utf8(utf8_from_utf16(name), &back));
    EXPECT_EQ(back, name);
  }
}

TEST(Utf16, EncodesAsUtf8) {
  EXPECT_EQ(utf8_from_utf16(u"\u00e9\u97f3\U0001F3B5"),
            "\xC3\xA9\xE9\x9F\xB3\xF0\x9F\x8E\xB5");
  EXPECT_EQ(utf8_from_utf16(u"\xD800"), "\xED\xA0\x80");
}

TEST(Utf16, RefusesWhatNoNameEncodesTo) {
  const std::string bad[] = {
      std::string("a\0b", 3),      // would cut the path short
      "\x80",                      // a continuation byte alone
      "\xC3",                      // cut short
      "\xE9\x9F",                  // cut short
      "\xC0\xAF",                  // overlong '/'
      "\xE0\x80\xAF",              // overlong '/'
      "\xF0\x80\x80\xAF",          // overlong '/'
      "\xF4\x90\x80\x80",          // past U+10FFFF
      "\xFF",                      // never in UTF-8
      "\xC3\x28",                  // a lead byte without its tail
      "\xED\xA0\xBC\xED\xBE\xB5",  // a pair as two sequences
  };
  for (const std::string& bytes : bad) {
    std::u16string wide = u"untouched";
    EXPECT_FALSE(utf16_from_utf8(bytes, &wide))
        << testing::PrintToString(bytes);
    EXPECT_EQ(wide, u"untouched");
  }
}
