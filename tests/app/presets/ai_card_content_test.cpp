/*
 * Checks two ways to describe the difference between a base recipe and a proposed one.
 * EditNarration makes a short sentence of it, while changedParams lists entries with a label and a
 * signed amount. Both put the largest changes first and cut off the rest, but their thresholds
 * differ: a change of 0.04 is too small for the sentence, while 0.03 is already listed.
 */
#include "presets/ai_change_entries.h"
#include "presets/edit_narration.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vornel::presets {
namespace {

TEST(EditNarration, SaysTheLargestChangesInPlainWords) {
  using bridge::Recipe;
  struct Case {
    const char *name;
    Recipe base, proposed;
    // Counts the largest changes, not the phrases. In the sharpness case the drop of 0.9 takes one
    // of three places but has no words, so two phrases remain and whites, fourth at 0.6, is left
    // out.
    qsizetype limit;
    std::optional<QString> sentence;
  };
  // A parameter missing from a recipe counts as 0, so grain going from nothing to 0.3 is a rise of
  // 0.3.
  const Case cases[] = {
      {"identical", {{"exposure", 0.3}}, {{"exposure", 0.3}}, 3, std::nullopt},
      {"exactly 0.04", {{"exposure", 0.0}}, {{"exposure", 0.04}}, 3, std::nullopt},
      {"three",
       {{"exposure", 0.0}},
       {{"exposure", 0.5}, {"shadows", 0.3}, {"temperature", 0.2}},
       3,
       "Brighter exposure, lifted shadows, warmer white balance."},
      {"falling tint", {{"tint", 0.2}}, {{"tint", 0.0}}, 3, "A green tint."},
      {"four changes",
       {},
       {{"exposure", 0.9}, {"contrast", 0.8}, {"shadows", 0.7}, {"whites", 0.6}},
       3,
       "Brighter exposure, punchier contrast, lifted shadows."},
      {"sharpness uses a place",
       {{"sharpness", 0.9}},
       {{"sharpness", 0.0}, {"contrast", 0.8}, {"shadows", -0.7}, {"whites", 0.6}},
       3,
       "Punchier contrast, deeper shadows."},
      {"new grain", {}, {{"grain", 0.3}}, 3, "Added grain."},
      {"limit 0", {}, {{"exposure", 0.5}}, 0, std::nullopt},
      {"tone regions and mixes",
       {},
       {{"toneShadows", -0.5}, {"hslRedHue", 0.2}, {"grainSize", 0.9}},
       3,
       "Cooler toning, a colour-mix tweak."},
      {"not a number", {}, {{"exposure", std::nan("")}}, 3, std::nullopt},
  };
  for (const Case &c : cases) EXPECT_EQ(EditNarration::summary(c.base, c.proposed, c.limit), c.sentence) << c.name;
  EXPECT_EQ(EditNarration::phrase("vignetteFeather", 1), std::nullopt);
  // The second argument gives the direction. Phrases are lower case; summary() adds the capital
  // and the full stop.
  EXPECT_EQ(EditNarration::phrase("gradeMidHue", -1), "cooler toning");
}

TEST(AIChangeEntries, TheLargestChangesWithLabelsAndSigns) {
  bridge::RecipeContract contract;
  // Only exposure has a label here. The other parameters fall back to their own names.
  contract.parameters = {bridge::ParamSpec{.name = "exposure", .label = "Exposure", .group = "Light"}};
  const auto entries = [&](const bridge::Recipe &base, const bridge::Recipe &proposed) {
    return changedParams(base, proposed, contract);
  };
  EXPECT_TRUE(entries({{"exposure", 0.0}}, {{"exposure", 0.02}}).isEmpty());
  EXPECT_EQ(entries({{"exposure", 0.0}}, {{"exposure", 0.03}}),
            (QList<AIChangeEntry>{{"exposure", "Exposure", "+0.03", true}}));
  EXPECT_EQ(entries({{"fade", 0.3}}, {}), (QList<AIChangeEntry>{{"fade", "fade", "-0.30", false}}));
  EXPECT_EQ(entries({}, {{"grain", 0.5}}), (QList<AIChangeEntry>{{"grain", "grain", "+0.50", true}}));
  // These values are by far large enough to be listed, so an empty result shows that they are left
  // out by name.
  EXPECT_TRUE(entries({}, {{"temperature", 500}, {"tint", -9}}).isEmpty()) << "white balance is never listed";

  bridge::Recipe ten;
  const char *names[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
  // The sizes rise from 0.1 for "a" to 1.0 for "j", and "i" is negative at -0.9. With "e" then
  // raised to the 0.6 of "f", the order is j, i, h, g, e, f, and "d" at 0.4 is cut off.
  for (int i = 0; i < 10; ++i) ten[names[i]] = 0.1 * (i + 1) * (i == 8 ? -1 : 1);
  ten["e"] = ten["f"];
  const QList<AIChangeEntry> six = entries({}, ten);
  ASSERT_EQ(six.size(), 6);
  EXPECT_EQ(six[0].name, "j");
  // Ranked by its absolute size, yet shown with its sign.
  EXPECT_EQ(six[1].delta, "-0.90");
  EXPECT_EQ(six[4].name, "e") << "equal sizes by name";
  EXPECT_EQ(six[5].name, "f");

  EXPECT_EQ(sectionsLeadingTo("Curve"), (QStringList{"Light", "Tone Curve"}));
  EXPECT_EQ(sectionsLeadingTo("Lens"), (QStringList{"Optics"}));
  EXPECT_EQ(sectionsLeadingTo("Effects"), (QStringList{"Effects"}));
}

}  // namespace
}  // namespace vornel::presets
