/*
 * Feeds JSON text to the readers of the request records and checks both outcomes. A table of bad
 * inputs pins the exact message and position of each refusal, and the tests after it check which
 * values good inputs give. The table goes through a helper that turns the result into plain text,
 * so one function type serves all record types; the later tests read a record directly and look at
 * its members. A reworded message or a shifted column breaks a case here.
 */
#include <gtest/gtest.h>

#include <string>

#include "json/reader.h"
#include "ffi/requests.h"

namespace vornel::ffi {
namespace {

using json::read_json;

// Reduces a read to one string: the reader's message on failure, or "ok" when the text was
// accepted. A table case whose input is wrongly accepted thus fails by showing "ok" instead of the
// expected message.
template <class Request>
std::string error_of(std::string_view text) {
  auto read = read_json<Request>(text);
  return read ? std::string("ok") : read.error();
}

// One table row. The reader is a plain function pointer to an instance of error_of, so rows for
// different record types fit in one parameter type.
struct Refusal {
  std::string (*read)(std::string_view);
  const char *text;
  const char *message;
};

class RequestRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(RequestRefusals, NameTheFault) { EXPECT_EQ(GetParam().read(GetParam().text), GetParam().message); }

// The column counts the characters read when the fault is noticed. In {"photoId":"a"} the closing
// brace is character 15, where a missing field is reported; a duplicate key is reported at its
// closing quote, column 24, before its value is read. A null counts as given, so recipe:null
// followed by recipe:{} is a duplicate. In array form the length named is the index of the first
// element that cannot be left out: a waveform array of three elements and one of nine both report
// 9. Unknown members are skipped, but their syntax is still checked.
INSTANTIATE_TEST_SUITE_P(
    Cases, RequestRefusals,
    ::testing::Values(
        Refusal{error_of<FfiRenderRequest>, "{}", "missing field `photoId` at line 1 column 2"},
        Refusal{error_of<FfiRenderRequest>, "null",
                "invalid type: null, expected struct FfiRenderRequest at line 1 column 4"},
        Refusal{error_of<FfiRenderRequest>, R"(["ffi-1"])",
                "invalid length 1, expected struct FfiRenderRequest with 11 elements at line 1 column 9"},
        Refusal{error_of<FfiWaveformRequest>, R"({"photoId":"a"})", "missing field `mode` at line 1 column 15"},
        Refusal{error_of<FfiWaveformRequest>, R"(["a",null,null,null,null,null,null,null,null])",
                "invalid length 9, expected struct FfiWaveformRequest with 12 elements at line 1 column 45"},
        Refusal{error_of<FfiWaveformRequest>, R"(["a",null,null])",
                "invalid length 9, expected struct FfiWaveformRequest with 12 elements at line 1 column 15"},
        Refusal{error_of<FfiPresentRequest>, R"({"photoId":"a","height":1})",
                "missing field `width` at line 1 column 26"},
        Refusal{error_of<FfiPresentRequest>, R"({"photoId":"a"})", "missing field `width` at line 1 column 15"},
        Refusal{error_of<FfiRenderRequest>, R"({"photoId":"a","rawWb":{"mode":"asShot"}})",
                "missing field `kelvin` at line 1 column 40"},
        Refusal{error_of<FfiRenderRequest>, R"({"photoId":"a","stamp":{"text":"x"}})",
                "missing field `on` at line 1 column 35"},
        Refusal{error_of<FfiRenderRequest>, R"({"photoId":"a","stamp":{"on":true,"text":null}})",
                "invalid type: null, expected a string at line 1 column 45"},
        Refusal{error_of<FfiRenderRequest>, R"({"photoId":"a","maxEdge":1800.0})",
                "invalid type: floating point `1800.0`, expected u32 at line 1 column 31"},
        Refusal{error_of<FfiRenderRequest>, R"({"photoId":"a","maxEdge":-1})",
                "invalid value: integer `-1`, expected u32 at line 1 column 27"},
        Refusal{error_of<FfiExportRequest>, R"({"photoId":"a","path":"/t/a.jpg","jpegQuality":300})",
                "invalid value: integer `300`, expected u8 at line 1 column 50"},
        Refusal{error_of<FfiRenderRequest>, R"({"photoId":"a","photoId":"b"})",
                "duplicate field `photoId` at line 1 column 24"},
        Refusal{error_of<FfiRenderRequest>, R"({"photoId":"a","recipe":null,"recipe":{}})",
                "duplicate field `recipe` at line 1 column 37"},
        Refusal{error_of<FfiRenderRequest>, R"({"photoId":"a","extra":[1,{]})",
                "key must be a string at line 1 column 28"},
        Refusal{error_of<FfiRenderRequest>, R"({"photoId":"a"}  ,)", "trailing characters at line 1 column 18"},
        Refusal{error_of<FfiRenderRequest>, R"({"photoId":"a","crop":5})",
                "invalid type: integer `5`, expected struct CropState at line 1 column 23"},
        Refusal{error_of<FfiRenderRequest>, R"({"photoId":"a","crop":{"x":0,"y":0,"w":1,"h":1}})",
                "missing field `angle` at line 1 column 47"},
        Refusal{error_of<FfiRenderRequest>,
                R"({"photoId":"a","crop":{"x":0,"y":0,"w":1,"h":1,"angle":0,"rotateQuarters":1.5}})",
                "invalid type: floating point `1.5`, expected u8 at line 1 column 77"},
        Refusal{error_of<Req>, R"({"photoId":"a","presets":[1]})",
                "invalid type: integer `1`, expected a string at line 1 column 27"},
        Refusal{error_of<FfiAttachRequest>, R"({"width":1})", "missing field `height` at line 1 column 11"},
        Refusal{error_of<FfiResizeRequest>, "[]",
                "invalid length 0, expected struct FfiResizeRequest with 2 elements at line 1 column 2"},
        Refusal{error_of<FfiCubeRequest>, "[]",
                "invalid length 0, expected struct FfiCubeRequest with 1 element at line 1 column 2"},
        Refusal{error_of<FfiDisplayProfileRequest>, R"({"space":1})",
                "invalid type: integer `1`, expected a string at line 1 column 10"}));

// The absent members must come out as empty optionals, not as default values, so that the engine
// can tell "not given" from a given zero or empty value.
TEST(RequestRecords, OnlyThePhotoIdMakesACompleteRenderRequest) {
  auto read = read_json<FfiRenderRequest>(R"({"photoId":"ffi-1"})");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->photo_id, "ffi-1");
  EXPECT_FALSE(read->recipe);
  EXPECT_FALSE(read->max_edge);
  EXPECT_FALSE(read->revision);
  EXPECT_FALSE(read->edit_state);
  EXPECT_FALSE(read->crop);
  EXPECT_FALSE(read->stamp);

  // The array form fills members by position. The last seven of the eleven elements may be left
  // out, but the table above shows that one element alone is refused with length 1.
  auto array = read_json<FfiRenderRequest>(R"(["ffi-1",null,null,null])");
  ASSERT_TRUE(array) << array.error();
  EXPECT_EQ(array->photo_id, "ffi-1");
}

// Three inputs, two meanings: a missing recipe and a null one both leave the optional empty, while
// {} gives an engaged optional holding an empty map. Code that tests only for an empty map would
// merge the two.
TEST(RequestRecords, AnEmptyRecipeIsGivenAndNullIsNot) {
  auto missing = read_json<FfiPresentRequest>(R"({"photoId":"a","width":10,"height":20})");
  ASSERT_TRUE(missing) << missing.error();
  EXPECT_FALSE(missing->recipe);
  EXPECT_EQ(missing->width, 10u);
  auto null = read_json<FfiPresentRequest>(R"({"photoId":"a","width":10,"height":20,"recipe":null})");
  ASSERT_TRUE(null);
  EXPECT_FALSE(null->recipe);
  auto empty = read_json<FfiPresentRequest>(R"({"photoId":"a","width":10,"height":20,"recipe":{}})");
  ASSERT_TRUE(empty);
  ASSERT_TRUE(empty->recipe);
  EXPECT_TRUE(empty->recipe->empty());
}

TEST(RequestRecords, NestedRecordsAndNumbers) {
  // The crop is given as an array of five inside an object, so both forms mix in one request. The
  // unknown member is nested and must not disturb its neighbours.
  auto read = read_json<FfiWbRequest>(R"({"photoId":"a","x":1,"y":0.25,"recipe":{"exposure":1,"exposure":2},)"
                                      R"("rawWb":{"mode":"custom","kelvin":5200,"tint":-3.5},"manualDistortion":-0.1,)"
                                      R"("crop":[0.1,0.2,0.5,0.5,3],"unknown":{"deep":[[[null,{"a":[]}]]]}})");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->x, 1.0f);
  EXPECT_EQ(read->y, 0.25f);
  // Repeated keys inside the recipe map are allowed and the last one wins, so 1 then 2 gives 2.
  // Repeated record fields are refused instead.
  EXPECT_EQ(read->recipe->at("exposure"), 2.0f);
  EXPECT_EQ(read->raw_wb->mode, "custom");
  EXPECT_EQ(read->raw_wb->kelvin, 5200.0f);
  // Compared with a double literal: a value narrowed to float on the way would not equal -0.1.
  EXPECT_EQ(*read->manual_distortion, -0.1);
  EXPECT_EQ(read->crop->angle, 3.0f);
  // The crop array stops after the angle, so the elements behind it take their defaults.
  EXPECT_EQ(read->crop->rotate_quarters, 0);
  EXPECT_FALSE(read->crop->flip_vertical);

  // A missing stamp text becomes the empty string, whereas an explicit null is refused in the
  // table above.
  auto stamp = read_json<FfiRenderRequest>(R"({"photoId":"a","stamp":{"on":true}})");
  ASSERT_TRUE(stamp);
  EXPECT_TRUE(stamp->stamp->on);
  EXPECT_EQ(stamp->stamp->text, "");
}

// Builds 500 nested arrays around a small object, so skipping must neither fail nor run out of
// stack at that depth.
TEST(RequestRecords, UnknownMembersOfAnyDepthAreSkipped) {
  std::string text = R"({"photoId":"a","junk":)";
  text.append(500, '[');
  text += "{\"k\":[null,true,1.5e3,\"s\"]}";
  text.append(500, ']');
  // Whitespace after the closing brace is accepted; other trailing characters are an error.
  text += "}\n\t ";
  auto read = read_json<CloseReq>(text);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->photo_id, "a");
}

}  // namespace
}  // namespace vornel::ffi
