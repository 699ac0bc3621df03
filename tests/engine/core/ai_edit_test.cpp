/*
 * Checks how a language model's reply becomes an edited recipe. The reply goes through
 * parse_edit_from_content, which finds the JSON object and checks it, and then apply_edit, which
 * merges the edit into the current recipe; a small helper chains the two and turns a failed parse
 * into its message. The cases fix the exact error texts, the places values are read from, the
 * clamping to a parameter's range and what a reset keeps. Tests share no state and build their own
 * recipes.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "core/ai_edit.h"
#include "core/recipe.h"
#include "core/recipe_contract.h"

namespace vornel::ai {
namespace {

using Json = nlohmann::json;

// The edited recipe for a model reply, or the reader's message.
Expected<Recipe, std::string> edited(const Recipe &current, std::string_view reply) {
  const auto edit = parse_edit_from_content(reply);
  if (!edit) return edit.error().message;
  return apply_edit(current, *edit);
}

// insert_or_assign replaces a default that is already there, where insert would leave it alone.
// Nothing is clamped, so a test can start from a value outside its range.
Recipe with(std::initializer_list<std::pair<const std::string, float>> changes) {
  Recipe recipe = default_recipe();
  for (const auto &[name, value] : changes) recipe.insert_or_assign(name, value);
  return recipe;
}

// A block ends at the first closing tag, so in the nested case both opening tags go together and
// only the text behind the close is left. A block without an end, a lone closing tag and
// upper-case tags stay in the text. White space is cut from both ends of what remains.
TEST(AiEdit, StripThinkBlocksKeepsOnlyTheAnswer) {
  const struct {
    const char *text;
    const char *kept;
  } cases[] = {
      {"<think>plan</think>\n {\"a\":1} \n", "{\"a\":1}"},
      {"a<think>x</think>b<think>y</think>c", "abc"},
      {"<think>one <think>two</think> after", "after"},  // blocks do not nest
      {"answer <think>never closed", "answer <think>never closed"},
      {"stray </think> stays", "stray </think> stays"},
      {"<THINK>kept</THINK>", "<THINK>kept</THINK>"},
      {"\u3000\u00a0 {} \u2029\t", "{}"},  // Unicode white space
      {"", ""},
  };
  for (const auto &c : cases) EXPECT_EQ(strip_think_blocks(c.text), c.kept) << c.text;
}

// The messages fit a slice from the first opening brace to the last closing one. With two objects,
// the first fills columns 1 to 19, column 20 is a space, and parsing stops at the a of "and" in
// column 21. In the unclosed think block the slice starts at "{ here", so column 3 is the h. A
// mode that is missing, misspelt in case or not text gives the same message.
TEST(AiEdit, UnreadableRepliesGiveTheirMessages) {
  const struct {
    const char *reply;
    const char *message;
  } cases[] = {
      {"", "No JSON object found in response"},
      {"no object here", "No JSON object found in response"},
      {"} backwards {", "No JSON object found in response"},
      {R"({"mode":"absolute"} and {"mode":"relative"})",
       "Invalid JSON object: trailing characters at line 1 column 21"},
      {"<think>what about { here {\"mode\":\"absolute\"}",
       "Invalid JSON object: key must be a string at line 1 column 3"},
      {R"({"mode":"Absolute","values":{}})", "Invalid mode"},
      {R"({"values":{"exposure":0.1}})", "Invalid mode"},
      {R"({"mode":1})", "Invalid mode"},
  };
  for (const auto &c : cases) {
    const auto result = edited(default_recipe(), c.reply);
    ASSERT_FALSE(result) << c.reply;
    EXPECT_EQ(result.error(), c.message) << c.reply;
  }
}

// An array without braces would already fail as a reply with no object, so this check is reached
// by handing over a parsed value.
TEST(AiEdit, ValidateRefusesAValueThatIsNotAnObject) {
  const auto edit = validate_edit(Json::array({1, 2}));
  ASSERT_FALSE(edit);
  EXPECT_EQ(edit.error().message, "Not an object");
}

TEST(AiEdit, RelativeExposureAfterAThinkBlockClampsAtTheMaximum) {
  // 0.9 + 0.3 is 1.2, which is held at the maximum of 1; grain is not named in the reply and keeps
  // 0.4. The braces of {maybe} mean the think block has to go before the object is looked for.
  const auto result = edited(with({{"exposure", 0.9f}, {"grain", 0.4f}}),
                             "<think>The user wants it brighter {maybe}.</think>\n"
                             R"({"mode":"relative","values":{"exposure":0.3},"explanation":"Brighter."})");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->at("exposure"), 1.0f);
  EXPECT_EQ(result->at("grain"), 0.4f);
}

TEST(AiEdit, ObjectInsideACodeFenceWithProseIsRead) {
  const auto edit = parse_edit_from_content(
      "Here you go:\n```json\n{\"mode\":\"absolute\",\"values\":{\"hue\":60},\"explanation\":\"Hue.\"}\n```\n"
      "Enjoy!");
  ASSERT_TRUE(edit) << edit.error().message;
  EXPECT_EQ(edit->explanation, "Hue.");
  // The edit holds just the parameter the reply named; the rest of the recipe comes in when the
  // edit is applied.
  EXPECT_EQ(edit->values, (Recipe{{"hue", 60.0f}}));
  EXPECT_FALSE(edit->relative);
  EXPECT_FALSE(edit->reset);
}

TEST(AiEdit, WhereValuesAreReadFrom) {
  // 0.5 is the marker for a value that was not taken from the reply. Null or text under "values"
  // falls back to the members beside mode, but a list counts as values that hold nothing, so the
  // 0.2 beside it is not read. The text "0.2" is not a number and is skipped.
  const Recipe current = with({{"saturation", 0.5f}});
  const struct {
    const char *reply;
    float saturation;
  } cases[] = {
      {R"({"mode":"absolute","saturation":0.2})", 0.2f},                                // beside mode
      {R"({"mode":"absolute","values":null,"saturation":0.2})", 0.2f},                  // null values
      {R"({"mode":"absolute","values":"none","saturation":0.2})", 0.2f},                // text values
      {R"({"mode":"absolute","values":[{"saturation":0.2}],"saturation":0.2})", 0.5f},  // a list: nothing
      {R"({"mode":"absolute","values":{"saturation":"0.2","bogus":1}})", 0.5f},         // ignored members
      {R"({"mode":"absolute","values":{"saturation":-7}})", -1.0f},                     // clamped
  };
  for (const auto &c : cases) {
    const auto result = edited(current, c.reply);
    ASSERT_TRUE(result) << c.reply;
    EXPECT_EQ(result->at("saturation"), c.saturation) << c.reply;
    // An unknown name such as bogus must not add an entry to the recipe.
    EXPECT_EQ(result->size(), recipe::param_specs().size());
  }
}

TEST(AiEdit, ExplanationAndResetFallBack) {
  // The text "true" is not the boolean, so it does not reset, and an explanation that is not text
  // gives way to the stock sentence. Leaving out values altogether is no error.
  const auto edit = parse_edit_from_content(R"({"mode":"relative","reset":"true","explanation":7})");
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->explanation, "Edit applied.");
  EXPECT_FALSE(edit->reset);
  EXPECT_TRUE(edit->relative);
}

TEST(AiEdit, ResetClearsStyleAndKeepsTheCorrectiveParameters) {
  const Recipe current = with({{"exposure", 0.4f},
                               {"temperature", -0.2f},
                               {"sharpenRadius", 2.0f},
                               {"saturation", 0.8f},
                               {"grain", 0.6f},
                               {"shadowHue", 30.0f},
                               {"colorNR", 0.3f}});
  const auto result = edited(current, R"({"mode":"absolute","reset":true,"values":{"vignette":0.2}})");
  ASSERT_TRUE(result);
  // with() starts from the defaults, so saturation, grain and shadowHue, which are not named here,
  // are expected back at theirs, while vignette comes from the reply itself.
  Recipe expected = with(
      {{"exposure", 0.4f}, {"temperature", -0.2f}, {"sharpenRadius", 2.0f}, {"colorNR", 0.3f}, {"vignette", 0.2f}});
  EXPECT_EQ(*result, expected);
}

TEST(AiEdit, ResetWithARecipeMissingCorrectiveValuesUsesTheirDefaults) {
  // The recipe holds saturation alone, so nothing corrective can be carried over; the result must
  // still be complete and not have gaps.
  const auto result = edited({{"saturation", 0.8f}}, R"({"mode":"absolute","reset":true,"values":{}})");
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, default_recipe());
}

TEST(AiEdit, RelativeValueForAMissingParameterStartsFromItsDefault) {
  const auto result = edited({}, R"({"mode":"relative","values":{"shadowHue":15,"exposure":-0.25}})");
  ASSERT_TRUE(result);
  // The default of shadowHue is 210, so 210 + 15 gives 225.
  EXPECT_EQ(result->at("shadowHue"), 225.0f);
  EXPECT_EQ(result->at("exposure"), -0.25f);
}

TEST(AiEdit, AbsoluteHueBeyondItsRangeEndsAtTheMaximum) {
  const auto result = edited(default_recipe(), R"({"mode":"absolute","values":{"hue":400}})");
  ASSERT_TRUE(result);
  // The hue does not wrap round the circle: 400 ends at 180, not at 40.
  EXPECT_EQ(result->at("hue"), 180.0f);
}

// Numbers too large for a float reach the end of the range they point to;
// they are never mistaken for missing values and reset to the default.
TEST(AiEdit, NumbersBeyondFloatRangeClampToTheirParameterRange) {
  const struct {
    const char *reply;
    const char *name;
    float expected;
  } cases[] = {
      {R"({"mode":"absolute","values":{"exposure":1e39}})", "exposure", 1.0f},
      {R"({"mode":"absolute","values":{"shadowHue":-1e300}})", "shadowHue", 0.0f},
      {R"({"mode":"relative","values":{"grainSize":1e39}})", "grainSize", 4.0f},
      {R"({"mode":"relative","values":{"hue":-3.4e38}})", "hue", -180.0f},
  };
  // The hue already sits at the lowest float, so adding -3.4e38 goes beyond what a float can hold;
  // the sum must still end at -180.
  const Recipe current = with({{"hue", -std::numeric_limits<float>::max()}});
  for (const auto &c : cases) {
    const auto result = edited(current, c.reply);
    ASSERT_TRUE(result) << c.reply;
    EXPECT_EQ(result->at(c.name), c.expected) << c.reply;
  }
}

TEST(AiEdit, RecipeValueSaturatesAtTheLargestFloat) {
  // The largest float is about 3.4e38, and the language does not define a plain conversion of 1e39
  // to float.
  EXPECT_EQ(recipe_value(1e39), std::numeric_limits<float>::max());
  EXPECT_EQ(recipe_value(-1e39), -std::numeric_limits<float>::max());
  EXPECT_EQ(recipe_value(0.3), 0.3f);
}

}  // namespace
}  // namespace vornel::ai
