/*
 * Checks send_to_console by handing it recorders that keep each call's text, cleared for each
 * case, so the test sees which path ran and how many calls it made.
 */
#include "platform/win32/console_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::wstring> sent_wide;
std::vector<std::string> sent_raw;

void record_wide(const std::wstring& text) {
  sent_wide.push_back(text);
}

void record_raw(const std::string& text) {
  sent_raw.push_back(text);
}

TEST(Win32ConsoleText, PathsGoAsUtf16AndOnlyBytesWithoutOneGoAsTheyAre) {
  const struct {
    std::string text;
    std::wstring wide;  // empty: the bytes go out as they are
  } cases[] = {
      {"Error - can't open sample file \"\xD0\x9F\xD1\x80\xD0\xB8"
       "\xD0\xB2\xD0\xB5\xD1\x82.sbk\"!\n\n",
       L"Error - can't open sample file \"\x041F\x0440\x0438\x0432\x0435\x0442"
       L".sbk\"!\r\n\r\n"},
      {"\xF0\x9F\x8E\xB5 1 of 2\r", L"\xD83C\xDFB5 1 of 2\r"},  // a CR alone
      {"\xFF.sbk\n", L""},
  };
  // The second case shows a lone CR kept as it is, with no LF added, and a four-byte UTF-8
  // sequence becoming two UTF-16 units.
  for (const auto& c : cases) {
    sent_wide.clear();
    sent_raw.clear();
    send_to_console(c.text, record_wide, record_raw);
    if (c.wide.empty()) {
      EXPECT_TRUE(sent_wide.empty());
      EXPECT_EQ(sent_raw, std::vector<std::string>{c.text});
    } else {
      // A one-element vector shows the whole text went out in a single call, not split by line.
      EXPECT_EQ(sent_wide, std::vector<std::wstring>{c.wide});
      EXPECT_TRUE(sent_raw.empty());
    }
  }
}

}  // namespace
