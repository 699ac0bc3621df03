/*
 * Checks UTF-8 validation, repair and white-space handling on byte strings written as hex escapes.
 * The first test gives each input to both the validator and the repairer, then validates the
 * repaired text again, so the two functions have to agree on what is well formed. The second feeds
 * one string to trimming and splitting, so both must treat the same code points as white space.
 */
#include "base/utf8_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vornel::text {
namespace {

TEST(Utf8Text, AcceptsOnlyWellFormedUtf8AndReplacesTheRest) {
  struct Case {
    const char *bytes;
    bool valid;
    // One U+FFFD (\xef\xbf\xbd) for each rejected byte, not for each broken sequence: the
    // surrogate's three bytes give three.
    const char *repaired;
  };
  const Case cases[] = {
      {"plain", true, "plain"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", true, "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"\xf4\x8f\xbf\xbf", true, "\xf4\x8f\xbf\xbf"},                                   // U+10FFFF
      {"\xc3", false, "\xef\xbf\xbd"},                                                  // cut short
      {"\xc0\xaf", false, "\xef\xbf\xbd\xef\xbf\xbd"},                                  // overlong '/'
      {"\xe0\x80\xaf", false, "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},                  // overlong
      {"\xed\xa0\x80", false, "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},                  // a surrogate
      {"\xf4\x90\x80\x80", false, "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // above U+10FFFF
      {"\x80", false, "\xef\xbf\xbd"},                                                  // a lone continuation byte
      {"\xe2\x82x", false, "\xef\xbf\xbd\xef\xbf\xbdx"},
      {"Caf\xe9", false, "Caf\xef\xbf\xbd"},  // Latin-1 from a camera
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid);
    const std::string repaired = to_valid_utf8(c.bytes);
    EXPECT_EQ(repaired, c.repaired);
    EXPECT_TRUE(is_valid_utf8(repaired));
  }
}

TEST(Utf8Text, TrimsAndSplitsOnUnicodeWhiteSpace) {
  // U+00A0 no-break space, U+3000 ideographic space, U+200B is not white space.
  const std::string text = "\xc2\xa0 a\xe3\x80\x80\x62\tc\xe2\x80\x8b \n";
  // Only the ends are cut, so the inner U+3000 stays. The letter b is written \x62 because a plain
  // b after \x80 would be read as one more digit of that escape.
  EXPECT_EQ(trim_white_space(text), "a\xe3\x80\x80\x62\tc\xe2\x80\x8b");
  EXPECT_EQ(split_on_white_space(text), (std::vector<std::string_view>{"a", "b", "c\xe2\x80\x8b"}));
  EXPECT_EQ(trim_white_space(" \t "), "");
  EXPECT_TRUE(split_on_white_space(" \t ").empty());
}

}  // namespace
}  // namespace vornel::text
