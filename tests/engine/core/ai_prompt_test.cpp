/*
 * Checks the text given to the model: the system prompt, the parameter docs and the user message
 * with the current values and the request. The system prompt is compared whole with a golden file;
 * the others are checked at their ends and for chosen pieces. Values are read back from the
 * message by a helper that relies on exposure coming first and commas between the rest.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "core/ai_prompt.h"
#include "core/recipe.h"
#include "core/recipe_contract.h"
#include "support/test_paths.h"

namespace vornel::ai {
namespace {

std::string read_golden(const char *name) {
  std::ifstream file(test::source_dir() / "tests/engine/core/golden" / name, std::ios::binary);
  // ASSERT needs a function that returns void, so a missing file is only noted here; the caller's
  // check for an empty text then ends the test.
  EXPECT_TRUE(file.good()) << name;
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The value the user message shows for `name`.
std::string shown_value(const std::string &message, const std::string &name) {
  // The separator in front keeps a name from matching the tail of a longer one.
  const std::string key = (name == "exposure" ? "Current: " : ", ") + name + "=";
  const std::size_t at = message.find(key);
  if (at == std::string::npos) return "<absent>";
  const std::size_t start = at + key.size();
  return message.substr(start, message.find_first_of(",\n", start) - start);
}

TEST(AiPrompt, SystemPromptMatchesTheGoldenTextByteForByte) {
  const std::string golden = read_golden("ai_system_prompt.txt");
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(system_prompt(), golden);
}

TEST(AiPrompt, ParamDocsOpenWithLightAndEndWithoutALineFeed) {
  const std::string docs = param_docs();
  EXPECT_TRUE(
      docs.starts_with("## Light\n- exposure: [-1..1] — overall brightness (negative darker, positive "
                       "brighter)\n"));
  EXPECT_NE(docs.find("\n\n## Curve\n"), std::string::npos);
  EXPECT_NE(docs.find("- sharpenRadius: [0.5..3] — "), std::string::npos);
  EXPECT_NE(docs.back(), '\n');
}

// 0.125 is exact in binary, a true tie that rounding to even would show as 0.12. 0.005f is stored
// slightly below 0.005 and still has to show 0.01. A small negative value keeps its sign, as
// -0.00.
TEST(AiPrompt, UserMessageWritesExactlyTwoDecimalsRoundedHalfAwayFromZero) {
  const struct {
    float value;
    const char *shown;
  } cases[] = {
      {0.0f, "0.00"},     {0.005f, "0.01"},     {-0.005f, "-0.01"}, {0.3333f, "0.33"},
      {-0.001f, "-0.00"}, {5500.0f, "5500.00"}, {0.125f, "0.13"},   {-0.994f, "-0.99"},
  };
  for (const auto &c : cases) {
    const std::string message = build_user_message("", {{"exposure", c.value}});
    EXPECT_EQ(shown_value(message, "exposure"), c.shown) << c.value;
  }
}

TEST(AiPrompt, UserMessageListsEveryParameterInContractOrderAndTheRawPrompt) {
  const std::string prompt = "  make it \"warmer\"\nplease ";
  const std::string message = build_user_message(prompt, {{"contrast", 0.25f}, {"notAParameter", 3.0f}});
  EXPECT_TRUE(message.starts_with("Current: exposure=0.00, contrast=0.25, highlights=0.00, "));
  EXPECT_TRUE(message.ends_with(", aberration=0.00\n\nRequest: " + prompt));
  EXPECT_EQ(message.find("notAParameter"), std::string::npos);
  EXPECT_EQ(shown_value(message, "shadowHue"), "210.00");  // the default
  std::size_t items = 0;
  // The prompt holds no equals sign, so each one counted belongs to a listed parameter.
  for (std::size_t at = 0; (at = message.find('=', at)) != std::string::npos; ++at) ++items;
  EXPECT_EQ(items, recipe::param_specs().size());
}

TEST(AiPrompt, EmptyPromptOverTheDefaultsEndsWithTheBareRequestLabel) {
  EXPECT_TRUE(build_user_message("", default_recipe()).ends_with("\n\nRequest: "));
}

}  // namespace
}  // namespace vornel::ai
