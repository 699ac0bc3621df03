/*
 * Checks how a recipe contract's flat parameter list becomes the rows of each inspector section.
 * The helpers build one contract, and the tests compare only the names and their order, since
 * filtering, regrouping and sorting are what the functions add. The contract's own group is not
 * the last word: some parameters are shown elsewhere or left out.
 */
#include "develop/inspector_params.h"
#include "session/edit_session.h"

#include <gtest/gtest.h>

namespace vornel::develop {
namespace {

// The name doubles as the label, and all sliders share one range, so the tests turn on name and
// group.
bridge::ParamSpec spec(const QString &name, const QString &group) {
  return bridge::ParamSpec{.name = name, .label = name, .group = group, .min = -1, .max = 1, .step = 0.01};
}

QStringList names(const QList<bridge::ParamSpec> &specs) {
  QStringList list;
  for (const bridge::ParamSpec &s : specs) list.append(s.name);
  return list;
}

// A contract shaped like the engine's where these rules meet it.
bridge::RecipeContract contract() {
  bridge::RecipeContract contract;
  for (const char *name : {"exposure", "contrast", "highlights", "shadows", "whites", "blacks"})
    contract.parameters.append(spec(name, "Light"));
  for (const char *name : {"temperature", "tint", "saturation", "vibrance", "hue", "monochrome"})
    contract.parameters.append(spec(name, "Color"));
  // The first three are filed under Detail here but appear among the effects, so the Detail rows
  // start at sharpness.
  for (const char *name :
       {"texture", "clarity", "dehaze", "sharpness", "sharpenRadius", "sharpenMasking", "luminanceNR", "colorNR"})
    contract.parameters.append(spec(name, "Detail"));
  // The order differs from the one effectRows returns, with the vignette's dependants ahead of it,
  // so a result in contract order would fail.
  for (const char *name : {"alpha", "aberration", "chromaNoise", "pushPull", "halation", "grainSize", "grain",
                           "vignetteRoundness", "vignetteFeather", "vignetteMidpoint", "vignette", "Zeta"})
    contract.parameters.append(spec(name, "Effects"));
  for (const char *name : {"toneHighlights", "toneLights", "toneDarks", "toneShadows"})
    contract.parameters.append(spec(name, "Curve"));
  return contract;
}

TEST(InspectorParamsTest, GroupsUseDisplayGroupsAndLeaveWhiteBalanceOut) {
  const bridge::RecipeContract table = contract();
  EXPECT_EQ(names(inspectorParams(table, "Light")),
            QStringList({"exposure", "contrast", "highlights", "shadows", "whites", "blacks"}));
  // Group names match by case, so "light" finds nothing rather than falling back to Light.
  EXPECT_TRUE(inspectorParams(table, "light").isEmpty());
  EXPECT_EQ(names(inspectorParams(table, "Detail")),
            QStringList({"sharpness", "sharpenRadius", "sharpenMasking", "luminanceNR", "colorNR"}));
  EXPECT_FALSE(names(inspectorParams(table, "Color")).contains("temperature"));
  EXPECT_FALSE(names(inspectorParams(table, "Color")).contains("tint"));
  // Looks up the group as the contract names it, in contract order.
  EXPECT_EQ(names(contractGroupParams(table, "Curve")),
            QStringList({"toneHighlights", "toneLights", "toneDarks", "toneShadows"}));
}

TEST(InspectorParamsTest, ColourSlidersThinOutInBlackAndWhite) {
  const bridge::RecipeContract table = contract();
  // The limit is 0.5 and counts as monochrome: 0.49 still shows the three sliders, 0.5 shows none.
  // The monochrome switch itself is not among the rows.
  const std::pair<double, QStringList> cases[] = {
      {0, {"saturation", "vibrance", "hue"}}, {0.7, {}}, {0.49, {"saturation", "vibrance", "hue"}}, {0.5, {}}};
  for (const auto &[monochrome, expected] : cases) {
    EXPECT_EQ(names(colorSectionParams(table, {{"monochrome", monochrome}})), expected) << monochrome;
  }
  // A recipe without the key counts as colour.
  EXPECT_FALSE(session::EditSession::isMonochrome({}));
}

TEST(InspectorParamsTest, EffectsFollowTheFixedOrderWithGrainFirstUnderAFilmStock) {
  const bridge::RecipeContract table = contract();
  QStringList plain, stock;
  QStringList indented;
  for (const EffectRow &row : effectRows(table, false)) {
    plain.append(row.spec.name);
    if (row.indented) indented.append(row.spec.name);
  }
  for (const EffectRow &row : effectRows(table, true)) stock.append(row.spec.name);
  // Names outside the fixed order follow at the end. Zeta precedes alpha although the contract
  // lists alpha first, as in a case-sensitive sort where capitals come before small letters.
  EXPECT_EQ(plain, QStringList({"texture", "clarity", "dehaze", "vignette", "vignetteMidpoint", "vignetteFeather",
                                "vignetteRoundness", "grain", "grainSize", "halation", "pushPull", "chromaNoise",
                                "aberration", "Zeta", "alpha"}));
  // Grain brings its size along to the front, and the remaining effects start again at texture.
  EXPECT_EQ(stock.mid(0, 3), QStringList({"grain", "grainSize", "texture"}));
  EXPECT_EQ(indented, QStringList({"vignetteMidpoint", "vignetteFeather", "vignetteRoundness", "grainSize"}));
  EXPECT_TRUE(effectRows(table, true)[1].indented);
}

TEST(InspectorParamsTest, ColourMixShowsOnlyTheBandsTheContractHolds) {
  bridge::RecipeContract table;
  // The spec carries no group, so the row is found without one. One band in one dimension gives
  // one row for Sat and none for Hue or Lum.
  table.parameters = {bridge::ParamSpec{.name = "hslRedSat", .label = "Red Sat", .min = -1, .max = 1}};
  EXPECT_TRUE(colorMixRows(table, ColorMixDim::Hue).isEmpty());
  const QList<ColorMixRow> sat = colorMixRows(table, ColorMixDim::Sat);
  ASSERT_EQ(sat.size(), 1);
  // The row has a short band label of its own and leaves the spec's label as it was.
  EXPECT_EQ(sat[0].bandLabel, "Red");
  EXPECT_EQ(sat[0].spec.label, "Red Sat");
  EXPECT_TRUE(colorMixRows(table, ColorMixDim::Lum).isEmpty());
}

}  // namespace
}  // namespace vornel::develop
