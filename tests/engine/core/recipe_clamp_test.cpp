/*
 * Checks that clamp_recipe turns a sparse or out-of-range recipe into a complete one: 78 known
 * parameters, each within its bounds, with defaults for what was not given. Expected defaults come
 * from a short table kept in the test, so the contract's own values are checked against an
 * independent source. The parameterised suite changes one value at a time and also looks at the
 * other 77.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/recipe.h"
#include "core/recipe_contract.h"

namespace vornel {
namespace {

// Holds just the defaults that are not zero; a name absent from it is expected to default to 0.
const Recipe kDefaults = {
    {"shadowHue", 210.0f},      {"midHue", 120.0f},        {"highlightHue", 45.0f},     {"sharpenRadius", 1.0f},
    {"vignetteMidpoint", 0.5f}, {"vignetteFeather", 0.5f}, {"vignetteRoundness", 1.0f}, {"grainSize", 1.0f},
};

float expected_default(const std::string &name) {
  const auto found = kDefaults.find(name);
  return found == kDefaults.end() ? 0.0f : found->second;
}

TEST(ClampRecipe, EmptyRecipeBecomesTheDefaultRecipe) {
  const Recipe clamped = clamp_recipe({});
  ASSERT_EQ(clamped.size(), 78u);
  for (const auto &spec : recipe::param_specs()) {
    EXPECT_EQ(clamped.at(spec.name), expected_default(spec.name)) << spec.name;
  }
  EXPECT_EQ(clamped, default_recipe());
}

struct ClampCase {
  const char *name;
  float given;
  float expected;
};

class ClampOneValue : public testing::TestWithParam<ClampCase> {};

// Walking the whole result shows that limiting one value does not disturb another.
TEST_P(ClampOneValue, LimitsTheValueAndDefaultsTheRest) {
  const ClampCase &c = GetParam();
  const Recipe clamped = clamp_recipe({{c.name, c.given}});
  ASSERT_EQ(clamped.size(), 78u);
  for (const auto &[name, value] : clamped) {
    if (name == c.name) {
      EXPECT_EQ(value, c.expected) << name;
    } else {
      EXPECT_EQ(value, expected_default(name)) << name;
    }
  }
}

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Bounds differ by parameter: grainSize 9 falls to its maximum 4, sharpenRadius 0 rises to its
// minimum 0.5, and exposure 0.37 is in range and returned exactly.
INSTANTIATE_TEST_SUITE_P(Cases, ClampOneValue,
                         testing::Values(ClampCase{"exposure", 2.5f, 1.0f}, ClampCase{"exposure", -1.0f, -1.0f},
                                         ClampCase{"hue", 200.0f, 180.0f}, ClampCase{"shadowHue", -5.0f, 0.0f},
                                         ClampCase{"pushPull", 3.0f, 2.0f}, ClampCase{"sharpenRadius", 0.0f, 0.5f},
                                         ClampCase{"grainSize", 9.0f, 4.0f}, ClampCase{"exposure", 0.37f, 0.37f},
                                         // A non-finite value takes the default, never a bound.
                                         ClampCase{"exposure", kInf, 0.0f}, ClampCase{"grainSize", kInf, 1.0f},
                                         ClampCase{"grainSize", -kInf, 1.0f},
                                         ClampCase{"vignetteFeather", kNaN, 0.5f}));

TEST(ClampRecipe, DropsKeysThatNameNoParameter) {
  // Names are matched by case, so "Exposure" is dropped and cannot override the 0.25 given for
  // "exposure".
  const Recipe clamped = clamp_recipe({{"Exposure", 0.5f}, {"bogus", 1.0f}, {"exposure", 0.25f}});
  EXPECT_EQ(clamped.size(), 78u);
  EXPECT_FALSE(clamped.contains("Exposure"));
  EXPECT_FALSE(clamped.contains("bogus"));
  EXPECT_EQ(clamped.at("exposure"), 0.25f);
}

TEST(ClampRecipe, IsIdempotentAndLeavesItsInputAlone) {
  const Recipe given = {{"exposure", 4.0f}, {"grainSize", -3.0f}, {"bogus", 2.0f}, {"tint", 0.3f}};
  const Recipe copy = given;
  // The input mixes a value above its range, one below, one within and an unknown key, so a second
  // pass would expose a result that was not yet settled.
  const Recipe once = clamp_recipe(given);
  EXPECT_EQ(given, copy);
  EXPECT_EQ(clamp_recipe(once), once);
}

}  // namespace
}  // namespace vornel
