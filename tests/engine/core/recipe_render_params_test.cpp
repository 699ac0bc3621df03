/*
 * Checks how a recipe becomes the flat float record used for grading: each value is clamped,
 * scaled and stored at a fixed position. The tests read the record by index, so they fix the
 * memory layout along with the arithmetic. Moving a field in RenderParams therefore fails here
 * even if its value is right.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/recipe.h"

namespace vornel {
namespace {

// The field at position `index` of the 78-float record, as the grade reads it.
float field(const RenderParams &params, std::size_t index) {
  float value;
  // Copying the bytes avoids reading the struct through an unrelated pointer type. Index 39, for
  // example, starts at byte 156. There is no bounds check, so index must stay below 78.
  std::memcpy(&value, reinterpret_cast<const char *>(&params) + index * sizeof(float), sizeof(float));
  return value;
}

TEST(RenderParams, EmptyRecipeGivesTheNeutralRecord) {
  RenderParams neutral;
  // A multiplier, so its neutral value is 1 where an additive amount would have 0. Fields not
  // assigned here are compared at the struct's own initial values.
  neutral.sat_mul = 1;
  neutral.shadow_hue = 210;
  neutral.mid_hue = 120;
  neutral.highlight_hue = 45;
  neutral.sharpen_radius = 1;
  neutral.vignette_midpoint = 0.5f;
  neutral.vignette_feather = 0.5f;
  neutral.vignette_roundness = 1;
  neutral.grain_size = 1;
  const RenderParams empty = recipe_to_render_params({});
  const RenderParams unknown_only = recipe_to_render_params({{"bogus", 3.0f}, {"Exposure", 1.0f}});
  for (std::size_t i = 0; i < 78; ++i) {
    EXPECT_EQ(field(empty, i), field(neutral, i)) << "field " << i;
    EXPECT_EQ(field(unknown_only, i), field(neutral, i)) << "field " << i;
  }
}

struct ParamsCase {
  const char *name;
  float given;
  std::size_t index;  // position in the record
  float expected;
};

class RenderParamsField : public testing::TestWithParam<ParamsCase> {};

// A recipe with a single entry is enough, as the missing parameters take their defaults.
TEST_P(RenderParamsField, ScalesTheClampedValue) {
  const ParamsCase &c = GetParam();
  EXPECT_EQ(field(recipe_to_render_params({{c.name, c.given}}), c.index), c.expected);
}

// A hue slider at full travel reaches the neighbouring band's centre, so the two directions scale
// differently. Red at 0 moves -60 towards Magenta at 300 but +30 towards Orange at 30. Hue,
// saturation and luminance sit in consecutive blocks of eight, so Blue, band 5, has its saturation
// at 8 + 5 = 13.
INSTANTIATE_TEST_SUITE_P(Bands, RenderParamsField,
                         testing::Values(ParamsCase{"hslRedHue", -1, 0, -60}, ParamsCase{"hslRedHue", 1, 0, 30},
                                         ParamsCase{"hslMagentaHue", 1, 7, 60}, ParamsCase{"hslMagentaHue", -1, 7, -30},
                                         ParamsCase{"hslYellowHue", 0.5f, 2, 30},
                                         ParamsCase{"hslGreenHue", -0.5f, 3, -30}, ParamsCase{"hslBlueHue", -1, 5, -60},
                                         ParamsCase{"hslBlueHue", 1, 5, 30}, ParamsCase{"hslBlueSat", -0.4f, 13, -0.4f},
                                         ParamsCase{"hslAquaLum", 0.3f, 20, 0.3f}));

// Clamping comes before scaling: exposure 5 is limited to 1 and stored as 0.6, and 0.5 gives 0.3.
// Saturation is stored as 1 + value, so -1 gives 0 and 1 gives 2; hue is stored in turns, so 180
// gives 0.5.
INSTANTIATE_TEST_SUITE_P(Scalars, RenderParamsField,
                         testing::Values(ParamsCase{"hue", 180, 39, 0.5f}, ParamsCase{"hue", -90, 39, -0.25f},
                                         ParamsCase{"exposure", 5, 24, 0.6f}, ParamsCase{"exposure", 0.5f, 24, 0.3f},
                                         ParamsCase{"saturation", -1, 37, 0}, ParamsCase{"saturation", 1, 37, 2},
                                         ParamsCase{"aberration", 1, 76, 0.02f}, ParamsCase{"grain", 1, 73, 0.12f},
                                         ParamsCase{"chromaNoise", 1, 75, 0.12f}, ParamsCase{"globalSat", 1, 57, 0.3f},
                                         ParamsCase{"globalLum", -1, 58, -0.15f}, ParamsCase{"pushPull", -2, 26, -2},
                                         ParamsCase{"shadowHue", 400, 47, 360}, ParamsCase{"contrast", -1, 25, -0.6f},
                                         ParamsCase{"whites", 1, 29, 0.25f}, ParamsCase{"tint", -1, 36, -0.1f},
                                         ParamsCase{"vibrance", 1, 38, 0.5f}, ParamsCase{"shadowSat", 1, 48, 0.5f},
                                         ParamsCase{"texture", -1, 64, -0.5f}, ParamsCase{"vignette", 1, 69, 0.6f},
                                         ParamsCase{"halation", 0.7f, 77, 0.7f},
                                         ParamsCase{"sharpenRadius", 3, 62, 3}));

TEST(RenderParams, ClampedAndUnclampedRecipesGiveTheSameRecord) {
  const Recipe wild = {{"exposure", 7.0f}, {"hslRedHue", -3.0f}, {"grainSize", 0.0f}, {"bogus", 1.0f}};
  const RenderParams a = recipe_to_render_params(wild);
  const RenderParams b = recipe_to_render_params(clamp_recipe(wild));
  // Compares raw bytes, which is stricter than float equality: 0 and -0 would count as different.
  EXPECT_EQ(std::memcmp(&a, &b, sizeof(RenderParams)), 0);
}

}  // namespace
}  // namespace vornel
