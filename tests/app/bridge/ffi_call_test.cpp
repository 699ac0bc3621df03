/*
 * Checks the helpers for building JSON by hand: string literals must be escaped exactly as the
 * codec escapes them, and jsonDict must accept an object but refuse other JSON and broken text.
 */
#include <gtest/gtest.h>

#include "bridge/ffi_call.h"
#include "bridge/json_codec.h"

#include <string>

namespace vornel::bridge {
namespace {

TEST(FfiCall, JsonStringLiteralEscapesForHandBuiltRequests) {
  EXPECT_EQ(jsonStringLiteral(QStringLiteral(R"(/a "b")")), R"("\/a \"b\"")");
  EXPECT_EQ(jsonStringLiteral(QString()), R"("")");
  EXPECT_EQ(jsonStringLiteral(QStringLiteral("\u00e9\\\n")), "\"\u00e9\\\\\\n\"");
}

TEST(FfiCall, AppendedLiteralEscapesAsTheCodecDoes) {
  std::string every;
  // Covers ASCII from 1 to 127, including control characters, the quote and the backslash; the
  // next line adds UTF-8 sequences of two, three and four bytes.
  for (int c = 1; c < 0x80; ++c) every += static_cast<char>(c);
  every += "\u00e9\u20ac\U0001F600 \n\n/";
  std::string out = "{\"text\":";
  appendJsonStringLiteral(out, every);
  EXPECT_EQ(out, "{\"text\":" + JsonCodec::encode(Json(every)).text);
  EXPECT_EQ(jsonStringLiteral(QString::fromStdString(every)), JsonCodec::encode(Json(every)).text);
}

TEST(FfiCall, JsonDictTakesOnlyObjects) {
  EXPECT_TRUE(jsonDict(R"({"ok":null})"));
  EXPECT_FALSE(jsonDict("[1]"));
  EXPECT_FALSE(jsonDict("\"ok\""));
  EXPECT_FALSE(jsonDict("{"));
}

}  // namespace
}  // namespace vornel::bridge
