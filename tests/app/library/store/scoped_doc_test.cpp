/*
 * Checks two merges of edit documents: scopedDoc, which lays a source's edits over a target as far
 * as a SyncScope allows, and autoSyncMerged, which takes the recipe keys it is given and, when
 * asked, the curves. The scopedDoc tests share one source and one target, built afresh at each
 * call, so a result can be compared with an untouched copy. Values differ between the two sides,
 * so an expected number shows where it came from.
 */
#include "library/store/scoped_doc.h"

#include <gtest/gtest.h>

namespace vornel::library {
namespace {

using bridge::EditDoc;

// "Light" holds exposure and temperature; "Color" holds vibrance and tint.
bridge::RecipeContract contract() {
  bridge::RecipeContract c;
  c.parameterGroups = {"Light", "Color"};
  c.parameters = {
      bridge::ParamSpec{.name = "exposure", .group = "Light", .defaultValue = 0.1},
      bridge::ParamSpec{.name = "temperature", .group = "Light"},
      bridge::ParamSpec{.name = "vibrance", .group = "Color", .defaultValue = 0.3},
      bridge::ParamSpec{.name = "tint", .group = "Color"},
  };
  return c;
}

// Has no vibrance although the contract lists it, so a merge has to find that value elsewhere.
EditDoc source() {
  EditDoc doc;
  doc.recipe = {{"exposure", 1}, {"temperature", 5600}, {"tint", 12}};
  doc.curves.rgb = {{0, 0}, {0.5, 0.6}, {1, 1}};
  doc.masks = {bridge::LocalMaskM{}};
  doc.selectedMaskIndex = 0;
  doc.spots = {bridge::SpotHealM{}};
  doc.crop.w = 0.5;
  doc.lutName = QStringLiteral("Film");
  doc.lensCorrection = true;
  doc.manualDistortion = 0.2;
  doc.selectedPreset = QStringLiteral("Warm");
  return doc;
}

// clarity is in no group of the contract and not in the source, so it stays 0.4 through the
// merges.
EditDoc target() {
  EditDoc doc;
  doc.recipe = {{"exposure", -1}, {"temperature", 4000}, {"tint", -3}, {"vibrance", 0.9}, {"clarity", 0.4}};
  doc.masks = {bridge::LocalMaskM{}, bridge::LocalMaskM{}};
  doc.selectedMaskIndex = 1;
  return doc;
}

TEST(ScopedDocTest, GroupsTakeTheSourceElseTheDefaultsAndLeaveWhiteBalanceToItsSwitch) {
  SyncScope scope;
  scope.groups = {"Light", "Color"};
  // 0.2 differs from the target's 0.9 and the contract's 0.3, so the result tells which of the
  // three was used.
  const bridge::Recipe defaults{{"vibrance", 0.2}};
  EditDoc result = scopedDoc(source(), target(), scope, contract(), defaults);
  EXPECT_EQ(result.recipe.value("exposure"), 1);
  EXPECT_EQ(result.recipe.value("vibrance"), 0.2);  // not in the source: the default recipe's
  // Both groups are chosen, but the white balance switch is off in a new scope, so the target
  // keeps its own temperature and tint.
  EXPECT_EQ(result.recipe.value("temperature"), 4000);
  EXPECT_EQ(result.recipe.value("tint"), -3);
  EXPECT_EQ(result.recipe.value("clarity"), 0.4);

  result = scopedDoc(source(), target(), scope, contract(), {});
  EXPECT_EQ(result.recipe.value("vibrance"), 0.3);  // nor in the defaults: the contract's

  // With the switch on, 5600 comes across, and the tint missing from the source becomes 0 instead
  // of staying at the target's -3.
  scope.whiteBalance = true;
  EditDoc noTint = source();
  noTint.recipe.remove("tint");
  result = scopedDoc(noTint, target(), scope, contract(), {});
  EXPECT_EQ(result.recipe.value("temperature"), 5600);
  EXPECT_EQ(result.recipe.value("tint"), 0);
}

TEST(ScopedDocTest, WithoutAContractEverySourceValueIsTaken) {
  // The scope is empty, yet the source's values win, white balance included: without a contract
  // nothing ties a key to a group.
  const EditDoc result = scopedDoc(source(), target(), SyncScope(), std::nullopt, {});
  EXPECT_EQ(result.recipe.value("temperature"), 5600);
  EXPECT_EQ(result.recipe.value("tint"), 12);
  EXPECT_EQ(result.recipe.value("exposure"), 1);
  EXPECT_EQ(result.recipe.value("clarity"), 0.4);
}

TEST(ScopedDocTest, LayersFollowTheirSwitchesAndSpotsAndCropNever) {
  SyncScope none;
  EditDoc result = scopedDoc(source(), target(), none, contract(), {});
  EXPECT_EQ(result.masks.size(), 2);
  EXPECT_EQ(result.selectedMaskIndex, 1);
  EXPECT_EQ(result.curves, target().curves);
  EXPECT_FALSE(result.lutName);
  EXPECT_FALSE(result.lensCorrection);
  // The preset name always travels.
  EXPECT_EQ(result.selectedPreset, "Warm");

  const SyncScope all = SyncScope::all({});
  result = scopedDoc(source(), target(), all, contract(), {});
  EXPECT_EQ(result.masks.size(), 1);
  // The target's index 1 would point past the end of the single mask taken from the source, so it
  // must not survive the copy.
  EXPECT_FALSE(result.selectedMaskIndex);
  EXPECT_EQ(result.curves, source().curves);
  EXPECT_EQ(result.lutName, "Film");
  EXPECT_TRUE(result.lensCorrection);
  EXPECT_EQ(result.manualDistortion, 0.2);
  EXPECT_TRUE(result.spots.isEmpty());
  EXPECT_EQ(result.crop, target().crop);
}

TEST(AutoSyncMerged, TakesOnlyTheKeysAndCurvesAsked) {
  bridge::EditDoc target;
  target.recipe = {{"exposure", 0.1}, {"contrast", 0.2}};
  target.crop.w = 0.5;
  target.lutName = "look.cube";
  bridge::EditDoc source;
  source.recipe = {{"exposure", 0.9}, {"contrast", 0.8}};
  source.curves.rgb = {{0, 0.1}, {1, 1}};
  const bridge::Recipe defaults{{"shadows", 0.05}};
  // Each key takes another path: exposure is 0.9 from the source, shadows 0.05 from the defaults,
  // and nowhere, which neither has, 0. contrast wasn't asked for and keeps 0.2.
  const bridge::EditDoc merged = autoSyncMerged(target, source, {"exposure", "shadows", "nowhere"}, false, defaults);
  EXPECT_EQ(merged.recipe, (bridge::Recipe{{"exposure", 0.9}, {"contrast", 0.2}, {"shadows", 0.05}, {"nowhere", 0}}));
  EXPECT_EQ(merged.curves, target.curves);
  EXPECT_EQ(merged.crop, target.crop);
  EXPECT_EQ(merged.lutName, target.lutName);
  EXPECT_EQ(autoSyncMerged(target, source, {}, true, defaults).curves, source.curves);
}

}  // namespace
}  // namespace vornel::library
