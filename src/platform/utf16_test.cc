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

TEST(Utf16, EachSequenceLengthEndsAndBeginsWhereItShould) {
  // The last and first code points of each length of UTF-8 sequence, both
  // ways.
  const struct {
    std::u16string wide;
    std::string utf8;
  } cases[] = {
      {u"\u007F", "\x7F"},
      {u"\u0080", "\xC2\x80"},
      {u"\u07FF", "\xDF\xBF"},
      {u"\u0800", "\xE0\xA0\x80"},
      {u"\uFFFF", "\xEF\xBF\xBF"},
      {u"\U00010000", "\xF0\x90\x80\x80"},
      {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_from_utf16(c.wide), c.utf8)
        << testing::PrintToString(c.utf8);
    std::u16string back;
    ASSERT_TRUE(utf16_from_utf8(c.utf8, &back))
        << testing::PrintToString(c.utf8);
    EXPECT_EQ(back, c.wide) << testing::PrintToString(c.utf8);
  }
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
