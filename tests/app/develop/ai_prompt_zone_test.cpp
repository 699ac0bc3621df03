/*
 * Checks the rules behind the AI prompt zone as plain function calls, with no session or event
 * loop. They cover stepping through earlier prompts, trimming, when the zone expands, the meter
 * for what is left of the allowance, and which parameter's label stands for a proposed change.
 * Most tests are tables of inputs and expected results, so a new boundary is a new row.
 */
#include "develop/ai_prompt_zone.h"

#include <gtest/gtest.h>

namespace vornel::develop {
namespace {

TEST(AIPromptZone, RecallWalksTheHistoryAndStopsAtEitherEnd) {
  const QStringList history{"A", "B", "C"};
  std::optional<int> index;
  QStringList shown;
  // Each step feeds the returned index into the next one. A failed ASSERT leaves only this lambda,
  // and the comparison of the whole list then fails as well.
  const auto step = [&](bool older) {
    const auto recalled = recallPrompt(history, index, older);
    ASSERT_TRUE(recalled);
    index = recalled->index;
    shown.append(recalled->text);
  };
  // Four steps older give C, B, A and A again, as nothing lies beyond the oldest. Four steps newer
  // give B and C, then the empty text twice.
  for (bool older : {true, true, true, true, false, false, false, false}) step(older);
  EXPECT_EQ(shown, (QStringList{"C", "B", "A", "A", "B", "C", "", ""}));
  // An empty history gives no result at all, unlike stepping past the newest prompt, which gives a
  // result with empty text.
  EXPECT_EQ(recallPrompt({}, std::nullopt, true), std::nullopt);
  EXPECT_EQ(recallPrompt(history, std::nullopt, false)->text, QString()) << "newer with no position: the empty field";
}

TEST(AIPromptZone, PromptsAreTrimmedOfAllWhiteSpaceAndExpandTheZone) {
  EXPECT_EQ(trimmedAIPrompt("  warmer skin  "), "warmer skin");
  EXPECT_EQ(trimmedAIPrompt("\n\n\t \n"), "") << "a pasted run of line breaks is no prompt";
  struct Case {
    AIZoneInputs inputs;
    bool expanded;
  };
  // Apart from the first row, each sets a single input, so it shows whether that input alone
  // expands the zone. A prompt of white space does not count.
  const Case cases[] = {
      {{}, false},
      {{.open = true}, true},
      {{.fieldFocused = true}, true},
      {{.prompt = "   "}, false},
      {{.prompt = "\n"}, false},
      {{.prompt = "x"}, true},
      {{.running = true}, true},
      {{.done = true}, true},
  };
  for (const Case &c : cases) EXPECT_EQ(aiZoneExpanded(c.inputs), c.expanded) << c.inputs.prompt.toStdString();
}

TEST(AIPromptZone, TheAllowanceMeter) {
  EXPECT_EQ(aiQuotaMeter(-1, 20), std::nullopt);
  struct Case {
    qint64 remaining, limit;
    bool low;
  };
  // The rows put the boundary at a fifth of the limit: 5 of 25 is low, 6 of 25 is not. The loop
  // dereferences the result unchecked, so a row needs a remaining count that yields a meter, which
  // -1 does not.
  const Case cases[] = {{3, 0, false}, {1, 5, true},  {2, 10, true}, {3, 10, false},
                        {0, 50, true}, {5, 25, true}, {6, 25, false}};
  for (const Case &c : cases)
    EXPECT_EQ(aiQuotaMeter(c.remaining, c.limit)->low, c.low) << c.remaining << "/" << c.limit;
  // With a limit of 0 the tool tip counts against 5 instead.
  const AIQuotaMeter meter = *aiQuotaMeter(3, 0);
  EXPECT_EQ(meter.text, "3 left");
  EXPECT_EQ(meter.toolTip, "3 of 5 free AI presets left this month");
}

TEST(AIPromptZone, TheLessChipNamesTheLargestChangeTheContractKnows) {
  bridge::RecipeContract contract;
  // The order matters: contrast comes before exposure here, which decides the tie in the table
  // below.
  contract.parameters = {bridge::ParamSpec{.name = "contrast", .label = "Contrast"},
                         bridge::ParamSpec{.name = "clarity", .label = "Clarity"},
                         bridge::ParamSpec{.name = "exposure", .label = "Exposure"}};
  struct Case {
    const char *name;
    bridge::Recipe base, proposed;
    std::optional<QString> label;
  };
  // Sizes are compared without their sign, so 0.3 and -0.3 tie. A change of exactly 0.02 is too
  // small to name. In the last row the largest change is unknown to the contract, and the answer
  // is no label, not the label of the smaller known change.
  const Case cases[] = {
      {"clarity", {{"clarity", 0}}, {{"clarity", 0.4}, {"exposure", 0.1}}, "Clarity"},
      {"exactly 0.02", {{"exposure", 0}}, {{"exposure", 0.02}}, std::nullopt},
      {"white balance only", {}, {{"temperature", 30}, {"tint", -5}}, std::nullopt},
      {"equal changes: contract order", {}, {{"exposure", 0.3}, {"contrast", -0.3}}, "Contrast"},
      {"unknown to the contract", {}, {{"mystery", 0.9}, {"exposure", 0.1}}, std::nullopt},
  };
  for (const Case &c : cases) EXPECT_EQ(dominantParameterLabel(c.base, c.proposed, contract), c.label) << c.name;
  EXPECT_EQ(dominantParameterLabel({}, {{"clarity", 0.4}}, std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace vornel::develop
