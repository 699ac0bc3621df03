/*
 * Covers small value rules behind the editor: how a preset changes a recipe, how a reset treats
 * the keys that presets own, how strictly a preset is read from JSON, and which destinations count
 * as tools. The helper recipe() builds the key and value maps that the preset tests compare as
 * wholes.
 */
#include <gtest/gtest.h>

#include "document/json_support.h"
#include "basics/editor_destination.h"
#include "bridge/preset_info.h"

#include <algorithm>

namespace vornel::bridge {
namespace {

Recipe recipe(std::initializer_list<std::pair<const char *, double>> entries) {
  Recipe out;
  for (const auto &[key, value] : entries) out.insert(QString::fromLatin1(key), value);
  return out;
}

TEST(PresetPatch, LaysThePatchOverTheRecipe) {
  EXPECT_EQ(
      applyingPresetPatch(recipe({{"exposure", 0}, {"contrast", 10}}), recipe({{"contrast", 25}, {"grain", 0.1}})),
      recipe({{"exposure", 0}, {"contrast", 25}, {"grain", 0.1}}));
  EXPECT_EQ(applyingPresetPatch(recipe({{"exposure", 1}}), {}), recipe({{"exposure", 1}}));
  EXPECT_EQ(applyingPresetPatch({}, recipe({{"grain", 0.1}})), recipe({{"grain", 0.1}}));
}

TEST(PresetPatch, ResetKeepsTheWhiteBalance) {
  // Exposure goes back from 1.5 to its default of 0. Temperature and tint keep the user's values
  // although defaults exist for them, and "extra" stays because it has no default.
  EXPECT_EQ(resettingPresetOwnedKeys(recipe({{"temperature", 6200}, {"tint", 12}, {"exposure", 1.5}, {"extra", 3}}),
                                     recipe({{"temperature", 5500}, {"tint", 0}, {"exposure", 0}})),
            recipe({{"temperature", 6200}, {"tint", 12}, {"exposure", 0}, {"extra", 3}}));
  // Keys only the defaults hold are added, except the white balance; matching is exact.
  EXPECT_EQ(resettingPresetOwnedKeys({}, recipe({{"temperature", 5500}, {"Temperature", 1}, {"grain", 0}})),
            recipe({{"Temperature", 1}, {"grain", 0}}));
  EXPECT_EQ(whiteBalanceReferenceKeys(), (QSet<QString>{QStringLiteral("temperature"), QStringLiteral("tint")}));
}

TEST(PresetInfo, JsonFormIsStrict) {
  PresetInfo preset{QStringLiteral("Portra"), QStringLiteral("linear-gradient(135deg, #14698a, #e27561)"), true,
                    recipe({{"exposure", 0.3}}), CurvesM::identity};
  // Moves one curve away from identity, so the round trip below would notice if curves were
  // dropped.
  preset.curves.r = {{0, 0.05}, {1, 1}};
  const Json written = preset;
  EXPECT_EQ(decodeJson<PresetInfo>(written), preset);
  EXPECT_EQ(preset.id(), QStringLiteral("Portra"));

  Json withoutSwatch = written;
  // A missing member makes the decoding fail; it is not filled with a default.
  withoutSwatch.erase("swatch");
  EXPECT_FALSE(decodeJson<PresetInfo>(withoutSwatch));
  Json numericStamp = written;
  // The number 1 is not accepted in place of true.
  numericStamp["withStamp"] = 1;
  EXPECT_FALSE(decodeJson<PresetInfo>(numericStamp));
}

TEST(EditorDestination, NamesSymbolsAndTools) {
  EXPECT_EQ(editorDestinationFromText(QStringLiteral("Masks")), EditorDestination::Masks);
  // Names must match in full and in case; a near miss gives no destination.
  for (const char *text : {"masks", "Mask", ""})
    EXPECT_FALSE(editorDestinationFromText(QString::fromLatin1(text))) << text;
  EXPECT_EQ(editorTools.size(), 4u);
  // Presets is a destination but not a tool. That accounts for the four tools against five
  // destinations, where it comes last.
  EXPECT_EQ(std::count(editorTools.begin(), editorTools.end(), EditorDestination::Presets), 0);
  EXPECT_EQ(allEditorDestinations.size(), 5u);
  EXPECT_EQ(allEditorDestinations.back(), EditorDestination::Presets);
  EXPECT_EQ(editorDestinationText(EditorDestination::Heal), QStringLiteral("Heal"));
  EXPECT_EQ(editorDestinationIcon(EditorDestination::Edit), QStringLiteral("slider.horizontal.3"));
  EXPECT_EQ(editorDestinationIcon(EditorDestination::Presets), QStringLiteral("swatchpalette"));
  EXPECT_FALSE(isTool(EditorDestination::Presets));
  EXPECT_TRUE(isTool(EditorDestination::Heal));
}

}  // namespace
}  // namespace vornel::bridge
