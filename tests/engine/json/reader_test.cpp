/*
 * Checks the JSON reader on typed records and on generic values, for both results and error texts.
 * A record type describes itself through a json_fields overload, which names the record and binds
 * each key to a member; read_json calls on that description to fill the record or to return an
 * error with line and column. The same description serves the object form, matched by key, and the
 * array form, matched by position. Generic values go through the same entry point but follow their
 * own rules for repeated keys and nesting depth.
 */
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/reader.h"

namespace vornel::json {
namespace {

// Small records that exercise every way a key can be declared.
struct Inner {
  float lo = 0;
  float hi = 1;
};
template <class F>
void json_fields(F &f, Inner &r) {
  // The name given here is the one that errors show, as in "expected struct Inner".
  f.record("Inner");
  f.field("lo", r.lo);
  f.field("hi", r.hi);
}

// The names below must stay in the order of these enumerators, since a name is matched to a value
// by its place in the list. The pointer parameter carries no data; its type selects the overload.
enum class Shape { Radial, Linear, Brush };
constexpr std::array<std::string_view, 3> json_variants(Shape *) { return {"radial", "linear", "brush"}; }

struct Sample {
  std::string id;
  std::optional<std::map<std::string, float>> recipe;
  std::optional<std::uint32_t> edge;
  std::uint8_t quality = 92;
  bool on = false;
  std::optional<double> amount;
  Inner inner;
  std::vector<Shape> shapes;
};
// The order of these calls is also the element order of the array form, so moving one changes
// which documents are accepted. A key bound with field must be present unless its member is
// optional, in which case a missing key and null both leave it empty. A key bound with defaulted
// may be left out and then keeps the member's initial value, such as 92 for quality.
template <class F>
void json_fields(F &f, Sample &r) {
  f.record("Sample");
  f.field("id", r.id);
  f.field("recipe", r.recipe);
  f.field("edge", r.edge);
  f.defaulted("quality", r.quality);
  f.defaulted("on", r.on);
  f.defaulted("amount", r.amount);
  f.defaulted("inner", r.inner);
  f.defaulted("shapes", r.shapes);
}

// With a single key, this record brings out the singular wording of the length error.
struct One {
  std::string text;
};
template <class F>
void json_fields(F &f, One &r) {
  f.record("One");
  f.field("text", r.text);
}

// Success becomes "ok", so a document that is accepted by mistake shows up as a plain mismatch
// instead of reading an error that is not there.
std::string error_of(std::string_view text) {
  auto read = read_json<Sample>(text);
  return read ? std::string("ok") : read.error();
}

TEST(JsonRecordReader, ReadsObjectAndArrayForms) {
  // Nested forms mix freely here: inner comes as an array inside an object, and a variant may be a
  // bare name or a one-key object holding null. The unknown key extra is skipped with all it
  // contains.
  auto object = read_json<Sample>(
      R"({"id":"ffi-1","recipe":{"exposure":1,"exposure":2},"edge":12,"quality":80,)"
      R"("on":true,"amount":-0.5,"inner":[0.25,0.75],"shapes":["linear",{"brush":null}],"extra":[{"a":[null]}]})");
  ASSERT_TRUE(object) << object.error();
  EXPECT_EQ(object->id, "ffi-1");
  EXPECT_EQ(object->recipe->at("exposure"), 2.0f);  // a repeated name keeps its last value
  EXPECT_EQ(object->edge, 12u);
  EXPECT_EQ(object->quality, 80);
  EXPECT_TRUE(object->on);
  EXPECT_EQ(object->amount, -0.5);
  EXPECT_EQ(object->inner.hi, 0.75f);
  EXPECT_EQ(object->shapes, (std::vector<Shape>{Shape::Linear, Shape::Brush}));

  // Three elements are enough because the five keys after edge are defaulted. The array form does
  // need a null for recipe and edge, though the object form may omit them: the table below has
  // ["a"] fail with a length error.
  auto array = read_json<Sample>(R"(["a",null,null])");
  ASSERT_TRUE(array) << array.error();
  EXPECT_EQ(array->id, "a");
  EXPECT_FALSE(array->recipe);
  EXPECT_EQ(array->quality, 92);  // a defaulted key left out keeps its value

  // Whitespace on both sides of the document is allowed, and edge is empty here because its key is
  // missing, not null.
  auto only_id = read_json<Sample>(" \n{\"id\":\"x\",\"recipe\":null}\r\n\t ");
  ASSERT_TRUE(only_id) << only_id.error();
  EXPECT_FALSE(only_id->recipe);
  EXPECT_FALSE(only_id->edge);
}

TEST(JsonRecordReader, EscapesAreDecoded) {
  auto read = read_json<One>(R"({"text":"a\"b\\c\/d\n\u00e9\ud83d\ude00"})");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->text, "a\"b\\c/d\n\xc3\xa9\xf0\x9f\x98\x80");
}

TEST(JsonRecordReader, NumbersConvertAsDeclared) {
  // 4294967295 is the largest value a u32 holds. A number too large for a float turns into
  // infinity without an error, and -0 keeps its sign when read as a double.
  auto read = read_json<Sample>(R"({"id":"a","edge":4294967295,"inner":{"lo":1,"hi":1e39},"amount":-0})");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->edge, 4294967295u);
  EXPECT_EQ(read->inner.lo, 1.0f);
  EXPECT_TRUE(std::isinf(read->inner.hi));  // beyond single precision
  EXPECT_TRUE(std::signbit(*read->amount));
  // Underflow is accepted and gives zero, whereas 1e400, too large for a double, is an error in
  // the table below.
  auto tiny = read_json<Sample>(R"({"id":"a","amount":1e-400})");
  ASSERT_TRUE(tiny) << tiny.error();
  EXPECT_EQ(*tiny->amount, 0.0);
}

struct MessageCase {
  const char *text;
  const char *message;
};

class JsonRecordMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(JsonRecordMessages, NameTheFaultAndItsPosition) { EXPECT_EQ(error_of(GetParam().text), GetParam().message); }

// Columns count the bytes consumed on the current line, so an empty document fails at column 0 and
// a bad value is reported at its last byte: in {"id":1} the 1 is byte 7. A repeated key is
// reported even if its first value was null, so presence is tracked apart from the value. -0
// counts as floating point, hence edge refuses it. In the array with nine elements, the fault is
// at the ninth, column 39; a closing bracket in that same place is a trailing comma instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonRecordMessages,
    ::testing::Values(
        MessageCase{"{}", "missing field `id` at line 1 column 2"},
        MessageCase{"", "EOF while parsing a value at line 1 column 0"},
        MessageCase{"   ", "EOF while parsing a value at line 1 column 3"},
        MessageCase{"null", "invalid type: null, expected struct Sample at line 1 column 4"},
        MessageCase{"\"x\"", "invalid type: string \"x\", expected struct Sample at line 1 column 3"},
        MessageCase{"7", "invalid type: integer `7`, expected struct Sample at line 1 column 1"},
        MessageCase{R"({"id":"a"} x)", "trailing characters at line 1 column 12"},
        MessageCase{R"({"id":"a",})", "trailing comma at line 1 column 11"},
        // Inside a skipped member the same check holds.
        MessageCase{R"({"id":"a","x":[1,]})", "trailing comma at line 1 column 18"},
        MessageCase{R"({"id":"a","x":{"k":1,}})", "trailing comma at line 1 column 22"},
        MessageCase{R"({"id":"a")", "EOF while parsing an object at line 1 column 9"},
        MessageCase{R"({"id":"a)", "EOF while parsing a string at line 1 column 8"},
        MessageCase{R"({"id" "a"})", "expected `:` at line 1 column 7"},
        MessageCase{R"({"id":"a" "b":1})", "expected `,` or `}` at line 1 column 11"},
        MessageCase{R"({id:1})", "key must be a string at line 1 column 2"},
        MessageCase{R"({"id":"a","x":[1 2]})", "expected `,` or `]` at line 1 column 18"},
        MessageCase{R"({"id":"a","x":tru})", "expected ident at line 1 column 18"},
        MessageCase{R"({"id":"a","x":01})", "invalid number at line 1 column 16"},
        MessageCase{R"({"id":"a","amount":1e400})", "number out of range at line 1 column 24"},
        MessageCase{R"({"id":"a\q"})", "invalid escape at line 1 column 10"},
        MessageCase{"{\"id\":\"a\x01\"}",
                    "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 9"},
        MessageCase{R"({"id":"\udc00"})", "lone leading surrogate in hex escape at line 1 column 13"},
        MessageCase{R"({"id":"\ud800x"})", "unexpected end of hex escape at line 1 column 14"},
        MessageCase{R"({"id":"a","id":"b"})", "duplicate field `id` at line 1 column 14"},
        MessageCase{R"({"id":"a","recipe":null,"recipe":{}})", "duplicate field `recipe` at line 1 column 32"},
        MessageCase{R"({"id":1})", "invalid type: integer `1`, expected a string at line 1 column 7"},
        MessageCase{R"({"id":"a","edge":1800.0})",
                    "invalid type: floating point `1800.0`, expected u32 at line 1 column 23"},
        MessageCase{R"({"id":"a","edge":1e3})",
                    "invalid type: floating point `1000.0`, expected u32 at line 1 column 20"},
        MessageCase{R"({"id":"a","edge":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 19"},
        MessageCase{R"({"id":"a","edge":-0})", "invalid type: floating point `-0.0`, expected u32 at line 1 column 19"},
        MessageCase{R"({"id":"a","edge":4294967296})",
                    "invalid value: integer `4294967296`, expected u32 at line 1 column 27"},
        MessageCase{R"({"id":"a","quality":300})", "invalid value: integer `300`, expected u8 at line 1 column 23"},
        MessageCase{R"({"id":"a","on":"yes"})", "invalid type: string \"yes\", expected a boolean at line 1 column 20"},
        MessageCase{R"({"id":"a","recipe":[]})", "invalid type: sequence, expected a map at line 1 column 19"},
        MessageCase{R"({"id":"a","recipe":{"e":"1"}})", "invalid type: string \"1\", expected f32 at line 1 column 27"},
        MessageCase{R"({"id":"a","shapes":{}})", "invalid type: map, expected a sequence at line 1 column 19"},
        MessageCase{R"({"id":"a","inner":null})", "invalid type: null, expected struct Inner at line 1 column 22"},
        MessageCase{R"({"id":"a","inner":[0.5]})",
                    "invalid length 1, expected struct Inner with 2 elements at line 1 column 23"},
        MessageCase{R"({"id":"a","inner":{"lo":0}})", "missing field `hi` at line 1 column 26"},
        MessageCase{R"({"id":"a","shapes":["Radial"]})",
                    "unknown variant `Radial`, expected one of `radial`, `linear`, `brush` at line 1 column 28"},
        MessageCase{R"({"id":"a","shapes":[1]})", "expected value at line 1 column 21"},
        MessageCase{R"({"id":"a","shapes":[{"radial":1}]})",
                    "invalid type: integer `1`, expected unit at line 1 column 31"},
        MessageCase{R"(["a"])", "invalid length 1, expected struct Sample with 8 elements at line 1 column 5"},
        MessageCase{R"(["a",null,null,92,false,null,[0,1],[],1])", "trailing characters at line 1 column 39"},
        MessageCase{R"(["a",null,null,92,false,null,[0,1],[],])", "trailing comma at line 1 column 39"},
        MessageCase{"{\n  \"id\": 5\n}", "invalid type: integer `5`, expected a string at line 2 column 9"}));

TEST(JsonRecordReader, OneKeyRecordSaysElement) {
  auto read = read_json<One>("[]");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "invalid length 0, expected struct One with 1 element at line 1 column 2");
}

TEST(JsonRecordReader, SkipsUnknownMembersOfAnyDepthWithoutRecursion) {
  // One call per nesting level would exhaust the stack at this depth, so skipping has to keep
  // track of open brackets without recursing.
  constexpr std::size_t depth = 1'000'000;
  std::string text = R"({"id":"a","deep":)";
  text.append(depth, '[');
  text += "{\"k\":null}";
  text.append(depth, ']');
  text += "}";
  auto read = read_json<Sample>(text);
  ASSERT_TRUE(read) << read.error();

  std::string broken = R"({"id":"a","deep":)";
  broken.append(300, '[');
  broken += "}";
  auto failed = read_json<Sample>(broken);
  ASSERT_FALSE(failed);
  // The text before the brackets is 17 bytes long and the brackets take 300, so the stray brace is
  // byte 318.
  EXPECT_EQ(failed.error(), "expected value at line 1 column 318");
}

TEST(JsonValueReader, ReadsGenericValuesWithSortedKeysAndLastDuplicate) {
  auto read = read_json<nlohmann::json>(R"({"b":[1,-2,2.5,"x",true,null],"a":{"z":1,"z":3}})");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ((*read)["a"]["z"], 3);
  // The stored number kind follows the spelling: no sign gives unsigned, a minus gives signed, and
  // a fraction gives floating point.
  EXPECT_TRUE((*read)["b"][0].is_number_unsigned());
  EXPECT_TRUE((*read)["b"][1].is_number_integer());
  EXPECT_TRUE((*read)["b"][2].is_number_float());
  // The object is kept sorted by key, so "a" comes first although the text has "b" before it.
  EXPECT_EQ(read->begin().key(), "a");
}

TEST(JsonValueReader, NestingPastTheLimitFails) {
  auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_TRUE(read_json<nlohmann::json>(nested(127)));
  // The error comes at the 128th opening bracket, before any closing one is read. This limit holds
  // for generic values; the skipped member above goes far deeper.
  auto deep = read_json<nlohmann::json>(nested(128));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error(), "recursion limit exceeded at line 1 column 128");
}

}  // namespace
}  // namespace vornel::json
