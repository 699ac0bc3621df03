/*
 * Drives the C calls that build a request for a language model, apply the model's reply to a
 * recipe, and parse a .cube LUT. Each takes JSON text and answers JSON text, so the tests compare
 * exact strings where key order or number format matters and parse the answer where only values
 * do. The calls share no session: each answer depends on its request alone. Build requests fall
 * back to defaults or an empty object, whereas the other two report failures under "err".
 */
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "core/ai_prompt.h"
#include "core/recipe.h"
#include "json/writer.h"
#include "ffi_call_support.h"
#include "vornel_ffi.h"

namespace {

using Json = nlohmann::json;

using vornel::test::take;

// Takes a raw pointer so that a null request can be passed; apply takes a string, so its null case
// calls the C function directly.
std::string build(const char *request) { return take(vornel_ai_build_request(request)); }
std::string apply(const std::string &request) { return take(vornel_ai_apply_edit(request.c_str())); }

// The user message of a built body.
std::string user_message(const std::string &body) { return Json::parse(body)["messages"][1]["content"]; }

TEST(AiBuildRequest, UnreadableTextsAnswerAnEmptyObject) {
  EXPECT_EQ(build(nullptr), "{}");
  // 0xC3 opens a two-byte UTF-8 sequence and 0x28 cannot continue it, so the text is refused
  // before its JSON matters.
  EXPECT_EQ(build("{\"prompt\":\"\xc3\x28\"}"), "{}");
  EXPECT_EQ(build("{\"prompt\":"), "{}");
}

TEST(AiBuildRequest, EmptyRequestGivesTheDefaultBodyInKeyOrder) {
  const std::string body = build("{}");
  std::string system;
  vornel::json::append_string_literal(system, vornel::ai::system_prompt());
  std::string user;
  vornel::json::append_string_literal(user, vornel::ai::build_user_message("", vornel::default_recipe()));
  // Compared as text because a parsed object would lose the key order. The prompts come from the
  // library's own builders, so rewording them does not break this test, but changing a default or
  // the order of keys does.
  EXPECT_EQ(body, R"({"max_tokens":1800,"messages":[{"content":)" + system + R"(,"role":"system"},{"content":)" + user +
                      R"(,"role":"user"}],"model":"mlx-community/Qwen3-14B-4bit","temperature":0.3})");
  EXPECT_EQ(build("[1,2]"), body);  // not an object: every member absent
  // Members of the wrong type count as absent, each falling back on its own.
  EXPECT_EQ(build(R"({"prompt":5,"model":null,"recipe":[]})"), body);
}

TEST(AiBuildRequest, CallerMembersReachTheBody) {
  const Json body = Json::parse(
      build(R"({"prompt":"a bit \"warmer\"\n","model":"local/tiny","maxTokens":4096,"recipe":{"exposure":0.5}})"));
  EXPECT_EQ(body["model"], "local/tiny");
  EXPECT_EQ(body["max_tokens"], 4096);
  const std::string message = body["messages"][1]["content"];
  EXPECT_TRUE(message.starts_with("Current: exposure=0.50, contrast=0.00,")) << message;
  // The newline that ends the prompt survives: the user's text is passed on untrimmed.
  EXPECT_TRUE(message.ends_with("\n\nRequest: a bit \"warmer\"\n"));
}

// Token limits above 32 bits saturate rather than wrapping to a tiny limit.
TEST(AiBuildRequest, MaxTokensFallBackOrSaturate) {
  const struct {
    const char *value;
    // 64 bits wide, so a limit that escaped saturation would be seen at its full value rather than
    // cut to fit.
    std::uint64_t expected;
  } cases[] = {
      {"-5", 1800},
      {"2.5", 1800},
      {"1e3", 1800},
      {"\"64\"", 1800},
      {"-0", 1800},
      {"0", 0},
      {"4096", 4096},
      {"4294967295", 4294967295},
      {"4294967297", 4294967295},
      {"18446744073709551615", 4294967295},
  };
  // Only a plain non-negative integer is accepted. 1e3 falls back although its value is whole, and
  // so does -0, while 0 itself is kept as a limit.
  for (const auto &c : cases) {
    const std::string request = std::string(R"({"maxTokens":)") + c.value + "}";
    EXPECT_EQ(Json::parse(build(request.c_str()))["max_tokens"].get<std::uint64_t>(), c.expected) << c.value;
  }
}

// A stray member costs only itself; the user's other settings still reach
// the model.
TEST(AiBuildRequest, RecipeMembersThatAreNotNumbersAreIgnoredOneByOne) {
  // A string or null reads as the default, but 1e39 is a valid JSON number that merely exceeds a
  // float, so it is clamped instead of ignored.
  const std::string message =
      user_message(build(R"({"recipe":{"exposure":0.25,"contrast":"high","grain":null,"hue":1e39}})"));
  EXPECT_TRUE(message.starts_with("Current: exposure=0.25, contrast=0.00,")) << message;
  EXPECT_NE(message.find(", hue=3402823"), std::string::npos) << message;  // the largest float, not the default
  EXPECT_NE(message.find(", grain=0.00,"), std::string::npos);
}

TEST(AiApplyEdit, RequestFailuresUseTheCallsOwnWords) {
  EXPECT_EQ(take(vornel_ai_apply_edit(nullptr)), R"({"err":"null input"})");
  EXPECT_EQ(apply("{\"content\":\"\xff\"}"), R"({"err":"null input"})");
  EXPECT_EQ(apply(R"({"content":)"), R"({"err":"invalid json"})");
  // Valid JSON without a usable content string is treated as an empty reply, so the error is the
  // one for a reply holding no object.
  EXPECT_EQ(apply("[1]"), R"({"err":"No JSON object found in response"})");
  EXPECT_EQ(apply(R"({"content":42})"), R"({"err":"No JSON object found in response"})");
  // Mode names are case-sensitive: "absolute" is accepted in the next test. The reply is JSON
  // inside a JSON string, hence the doubled quoting.
  EXPECT_EQ(apply(R"({"content":"{\"mode\":\"Absolute\"}"})"), R"({"err":"Invalid mode"})");
}

TEST(AiApplyEdit, AnswersTheClampedRecipeWithWidenedNumbers) {
  const std::string answer = apply(
      R"({"content":"{\"mode\":\"absolute\",\"values\":{\"hue\":60,\"saturation\":0.3},\"explanation\":\"Done.\"}",)"
      R"("recipe":{"exposure":0.5,"unknownKnob":3}})");
  EXPECT_TRUE(answer.starts_with(R"({"ok":{"explanation":"Done.","recipe":{"aberration":0.0,"blacks":0.0,)")) << answer;
  // An absolute edit replaces only the values it names, so the exposure sent in the recipe stays.
  EXPECT_NE(answer.find(R"("exposure":0.5,)"), std::string::npos);
  EXPECT_NE(answer.find(R"("hue":60.0,)"), std::string::npos);
  // The float nearest 0.3, written with the digits it has once widened to double.
  EXPECT_NE(answer.find(R"("saturation":0.30000001192092896,)"), std::string::npos);
  // Not every default is zero; a knob absent from both recipe and reply still appears in the
  // answer.
  EXPECT_NE(answer.find(R"("shadowHue":210.0,)"), std::string::npos);
  EXPECT_EQ(answer.find("unknownKnob"), std::string::npos);
  EXPECT_TRUE(answer.ends_with(R"("whites":0.0},"reset":false}})"));
}

TEST(AiApplyEdit, RecipeKeepsItsNumbersWhenOneMemberIsNotANumber) {
  const Json answer = Json::parse(apply(
      R"({"content":"{\"mode\":\"relative\",\"values\":{\"grain\":0.1}}","recipe":{"exposure":0.4,"tint":"x","grain":0.2}})"));
  EXPECT_FLOAT_EQ(answer["ok"]["recipe"]["exposure"].get<float>(), 0.4f);
  // A relative edit adds to the incoming value: 0.2 + 0.1. The unreadable tint costs neither this
  // one nor exposure.
  EXPECT_FLOAT_EQ(answer["ok"]["recipe"]["grain"].get<float>(), 0.3f);
  EXPECT_EQ(answer["ok"]["recipe"]["tint"], 0.0);
  // A reply without an explanation gets this stock text.
  EXPECT_EQ(answer["ok"]["explanation"], "Edit applied.");
}

TEST(AiApplyEdit, IncomingValuesBeyondFloatRangeClampInsteadOfResetting) {
  const Json answer = Json::parse(apply(
      R"({"content":"{\"mode\":\"relative\",\"reset\":true,\"values\":{}}","recipe":{"exposure":1e39,"blacks":-1e300}})"));
  // Reset is handed back as a flag only: the recipe still carries the incoming values, clamped to
  // the ends of their range.
  EXPECT_EQ(answer["ok"]["recipe"]["exposure"], 1.0);
  EXPECT_EQ(answer["ok"]["recipe"]["blacks"], -1.0);
  EXPECT_EQ(answer["ok"]["reset"], true);
}

TEST(ParseCubeLut, AnswersTheLutRecord) {
  const std::string answer = take(vornel_parse_cube_lut(
      R"({"text":"TITLE \"t\"\nLUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n"})"));
  const Json parsed = Json::parse(answer);
  EXPECT_TRUE(answer.starts_with(R"({"ok":{"lutId":null,"size":2,"data":[0,0,0,255,255,0,0,255,)")) << answer;
  EXPECT_TRUE(answer.ends_with(R"(],"amount":1.0}})"));
  // Size 2 means 2 × 2 × 2 = 8 entries, each widened from three numbers to four bytes with 255 as
  // the fourth, so 32 in all.
  EXPECT_EQ(parsed["ok"]["data"].size(), 32u);
}

TEST(ParseCubeLut, RefusalsAndRequestFailures) {
  // The longer raw-string delimiter is needed where the message itself contains a closing
  // parenthesis followed by a quote.
  const struct {
    const char *request;
    const char *answer;
  } cases[] = {
      {nullptr, R"({"err":"null pointer"})"},
      {"{\"text\":\"\xff\"}", R"({"err":"invalid utf-8"})"},
      {"{}", R"({"err":"missing field `text` at line 1 column 2"})"},
      {R"({"text":"LUT_3D_SIZE 65\n"})", R"x({"err":"invalid or unsupported .cube LUT (need LUT_3D_SIZE 2..64)"})x"},
      {R"({"text":"LUT_3D_SIZE 2\n0 0 0\n1 1 1\n"})",
       R"x({"err":"invalid or unsupported .cube LUT (need LUT_3D_SIZE 2..64)"})x"},
  };
  // Two entries where size 2 needs eight give the same message as a size above 64. Null and bad
  // UTF-8 are told apart here, unlike in the apply call, which answers "null input" to both.
  for (const auto &c : cases) {
    EXPECT_EQ(take(vornel_parse_cube_lut(c.request)), c.answer) << (c.request ? c.request : "NULL");
  }
}

}  // namespace
