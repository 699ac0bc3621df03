#include <gtest/gtest.h>

#include "bridge/ffi_call.h"

namespace vornel::bridge {
namespace {

TEST(FfiCall, JsonStringLiteralEscapesForHandBuiltRequests) {
  EXPECT_EQ(jsonStringLiteral(QStringLiteral(R"(/a "b")")), R"("\/a \"b\"")");
  EXPECT_EQ(jsonStringLiteral(QString()), R"("")");
  EXPECT_EQ(jsonStringLiteral(QStringLiteral("\u00e9\\\n")), "\"\u00e9\\\\\\n\"");
}

TEST(FfiCall, JsonDictTakesOnlyObjects) {
  EXPECT_TRUE(jsonDict(R"({"ok":null})"));
  EXPECT_FALSE(jsonDict("[1]"));
  EXPECT_FALSE(jsonDict("\"ok\""));
  EXPECT_FALSE(jsonDict("{"));
}

}  // namespace
}  // namespace vornel::bridge
