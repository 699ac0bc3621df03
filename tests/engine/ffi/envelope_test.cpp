/*
 * Checks the wrapping of answers as "ok" or "err" JSON text and their copying into C strings that
 * the caller releases with std::free.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ffi/envelope.h"

namespace vornel::ffi {
namespace {

TEST(Envelope, WrapsPayloadsWithoutAddingAnything) {
  EXPECT_EQ(ok_json(nlohmann::json::object()), R"({"ok":{}})");
  // A generic payload: sorted keys, single-precision values widened.
  EXPECT_EQ(ok_json(nlohmann::json{{"revision", 3}, {"amount", static_cast<double>(0.01f)}}),
            R"({"ok":{"amount":0.009999999776482582,"revision":3}})");
  EXPECT_EQ(ok_json(nlohmann::json::array({1, 2})), R"({"ok":[1,2]})");
}

TEST(Envelope, MessagesAreEscapedOnlyWhereJsonNeedsIt) {
  EXPECT_EQ(err_json("null session"), R"({"err":"null session"})");
  EXPECT_EQ(err_json("say \"hi\"\\ now\n\tthen \x02"), R"({"err":"say \"hi\"\\ now\n\tthen \u0002"})");
  EXPECT_EQ(err_json("caf\xc3\xa9 / ok"), "{\"err\":\"caf\xc3\xa9 / ok\"}");
}

TEST(Envelope, AnswersAreCallerOwnedCopies) {
  char *copy = to_cptr(R"({"ok":{}})");
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, R"({"ok":{}})");
  std::free(copy);

  // The explicit length of 12 keeps the NUL inside the view. A C string would end there, leaving
  // broken JSON, so the copy becomes an empty object instead.
  char *guarded = to_cptr(std::string_view("{\"ok\":\"a\0b\"}", 12));
  EXPECT_STREQ(guarded, "{}");
  std::free(guarded);
}

}  // namespace
}  // namespace vornel::ffi
