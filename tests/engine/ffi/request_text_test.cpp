#include <gtest/gtest.h>

#include <string>

#include "ffi/request_text.h"

namespace vornel::ffi {
namespace {

TEST(RequestText, AcceptsOnlyWellFormedUtf8) {
  const std::pair<const char *, bool> cases[] = {
      {"plain", true},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", true},
      {"\xf4\x8f\xbf\xbf", true},       // U+10FFFF
      {"\xc3", false},                  // cut short
      {"\xc0\xaf", false},              // overlong '/'
      {"\xe0\x80\xaf", false},          // overlong
      {"\xed\xa0\x80", false},          // a surrogate
      {"\xf4\x90\x80\x80", false},      // above U+10FFFF
      {"\x80", false},                  // a lone continuation byte
      {"\xe2\x82x", false},
  };
  for (auto [bytes, valid] : cases) EXPECT_EQ(is_valid_utf8(bytes), valid) << bytes;
}

TEST(RequestText, ChecksComeInTheirFixedOrder) {
  EXPECT_EQ(read_request<nlohmann::json>(nullptr).error(), "null pointer");
  EXPECT_EQ(read_request<nlohmann::json>("{\"a\":\"\xff\"").error(), "invalid utf-8");
  EXPECT_EQ(read_request<nlohmann::json>("{\"a\":1").error(), "EOF while parsing an object at line 1 column 6");
  EXPECT_EQ((*read_request<nlohmann::json>("{\"a\":1}"))["a"], 1);
}

}  // namespace
}  // namespace vornel::ffi
