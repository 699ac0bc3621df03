/*
 * Holds the LUT answer reader to the result of the general JSON decoder, and checks the request
 * that carries the cube text. Each answer goes through both readers, which must agree, and is then
 * compared with the bytes written in the table. The second comparison catches a mistake shared by
 * both.
 */
#include <gtest/gtest.h>

#include "bridge/cube_request.h"
#include "bridge/engine_answer.h"

#include <optional>
#include <string>

namespace vornel::bridge {
namespace {

// What the general path makes of an answer: the whole tree, then from_json.
std::optional<CreativeLutM> throughTheTree(const std::string &answer) {
  // A failure, whether the engine's message or a decoding error, becomes an empty optional, so
  // that both readers can be compared directly.
  const EngineResult<CreativeLutM> lut = decodedFromAnswer<CreativeLutM>(QStringLiteral("parseCubeLut"), answer);
  if (!lut) return std::nullopt;
  return lut.value();
}

TEST(CreativeLutAnswer, ReadsEveryAnswerAsTheTreeDecoderDoes) {
  struct Case {
    const char *answer;
    // An empty array still counts as a table, with no bytes in it, and is different from none.
    std::optional<QByteArray> data;  // none: no table
  };
  // The array elements 1, 2, 3 and 255 as single bytes, 255 being 0xff.
  const QByteArray table("\x01\x02\x03\xff", 4);
  const Case cases[] = {
      {R"({"ok":{"lutId":null,"size":2,"data":[1,2,3,255],"amount":1}})", table},
      {R"({ "ok" : { "amount" : 0.5 , "data" : [ 1 , 2.0 , 3 , 255 ] , "size" : 2 } })", table},
      {R"({"ok":{"size":2,"data":[],"amount":1}})", QByteArray()},
      // The engine's message wins; a message that is not text does not.
      {R"({"err":"invalid or unsupported .cube LUT","ok":{"size":2,"data":[1,2,3,255],"amount":1}})", std::nullopt},
      {R"({"ok":{"size":2,"data":[1,2,3,255],"amount":1},"err":7})", table},
      // Elements that are not bytes.
      {R"({"ok":{"size":2,"data":[1,2,3,256],"amount":1}})", std::nullopt},
      {R"({"ok":{"size":2,"data":[1,-1,3,255],"amount":1}})", std::nullopt},
      {R"({"ok":{"size":2,"data":[1,2.5,3,255],"amount":1}})", std::nullopt},
      {R"({"ok":{"size":2,"data":[1,"2",3,255],"amount":1}})", std::nullopt},
      {R"({"ok":{"size":2,"data":[1,[2],3,255],"amount":1}})", std::nullopt},
      {R"({"ok":{"size":2,"data":[1,{"b":2},3,255],"amount":1}})", std::nullopt},
      {R"({"ok":{"size":2,"data":[1,null,3,255],"amount":1}})", std::nullopt},
      // Members missing or of another kind.
      {R"({"ok":{"size":2,"amount":1}})", std::nullopt},
      {R"({"ok":{"size":2,"data":null,"amount":1}})", std::nullopt},
      {R"({"ok":{"size":2,"data":"AQID/w==","amount":1}})", std::nullopt},
      {R"({"ok":{"data":[1,2,3,255],"amount":1}})", std::nullopt},
      {R"({"ok":{"size":2,"data":[1,2,3,255]}})", std::nullopt},
      {R"({"ok":null})", std::nullopt},
      {R"({"ok":[[1,2,3,255]]})", std::nullopt},
      {R"([{"ok":{"size":2,"data":[1,2,3,255],"amount":1}}])", std::nullopt},
      {R"({"ok":{"size":2,"data":[1,2,3,255],"amount":1})", std::nullopt},
      {"", std::nullopt},
      // Arrays called "data" elsewhere are not the table.
      {R"({"note":{"data":[300]},"ok":{"size":2,"data":[1,2,3,255],"amount":1}})", table},
      {R"({"ok":{"size":2,"data":[1,2,3,255],"amount":1,"more":{"data":[300]}}})", table},
      // A repeated key: its last value counts, as in the tree.
      {R"({"ok":{"size":2,"data":[300],"data":[1,2,3,255],"amount":1}})", table},
      {R"({"ok":{"size":2,"data":[1,2,3,255],"data":[9],"amount":1}})", QByteArray("\x09", 1)},
      {R"({"ok":{"size":2,"data":[1,2,3,255],"amount":1},"ok":{"size":2,"amount":1}})", std::nullopt},
  };
  for (const Case &c : cases) {
    // Names the answer in each failure below.
    SCOPED_TRACE(c.answer);
    const std::optional<CreativeLutM> lut = creativeLutFromAnswer(c.answer);
    EXPECT_EQ(lut, throughTheTree(c.answer));
    // Must stop the test on a mismatch, since a table found where none is expected would lead to
    // reading the empty c.data below.
    ASSERT_EQ(lut.has_value(), c.data.has_value());
    if (lut) {
      EXPECT_EQ(lut->data, *c.data);
    }
  }
}

TEST(CreativeLutAnswer, CubeRequestCarriesTheTextAsOneLiteral) {
  // The input holds real line breaks and quotes, while the raw literal shows them as two-character
  // escapes. The slash is escaped too, which JSON allows but does not demand; the comparison is on
  // exact text, so another valid spelling would fail.
  EXPECT_EQ(cubeRequest("LUT_3D_SIZE 2\r\n# a/b \"c\"\n"), R"({"text":"LUT_3D_SIZE 2\r\n# a\/b \"c\"\n"})");
  EXPECT_EQ(cubeRequest(""), R"({"text":""})");
}

}  // namespace
}  // namespace vornel::bridge
