/*
 * Checks that a null pointer is refused first, then bad UTF-8, then bad JSON: the second text is
 * also unclosed, yet its encoding is reported.
 */
#include <gtest/gtest.h>

#include <string>

#include "ffi/request_text.h"

namespace vornel::ffi {
namespace {

TEST(RequestText, ChecksComeInTheirFixedOrder) {
  EXPECT_EQ(read_request<nlohmann::json>(nullptr).error(), "null pointer");
  EXPECT_EQ(read_request<nlohmann::json>("{\"a\":\"\xff\"").error(), "invalid utf-8");
  EXPECT_EQ(read_request<nlohmann::json>("{\"a\":1").error(), "EOF while parsing an object at line 1 column 6");
  EXPECT_EQ((*read_request<nlohmann::json>("{\"a\":1}"))["a"], 1);
}

}  // namespace
}  // namespace vornel::ffi
