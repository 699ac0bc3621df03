/*
 * Pins down the built-in parameter contract and the per-platform slider sets that select names
 * from it. The first tests check the contract's contents and that its JSON reader refuses a
 * missing field. The later ones do the same for the slider sets, then break a copy of the built-in
 * sets one rule at a time and compare the message from slider_sets_fault.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/recipe_contract.h"

namespace vornel::recipe {
namespace {

// Keeps the contract's order, because the macOS and Windows sets are compared with this list
// element by element.
std::vector<std::string> contract_names() {
  std::vector<std::string> names;
  for (const auto &spec : param_specs()) names.push_back(spec.name);
  return names;
}

TEST(RecipeContract, BuiltInContractHoldsItsParametersGroupsAndBands) {
  EXPECT_EQ(schema_version(), 4u);
  ASSERT_EQ(param_specs().size(), 78u);
  EXPECT_EQ(param_specs().front().name, "exposure");
  EXPECT_EQ(param_specs().back().name, "aberration");
  EXPECT_EQ(parameter_groups(), (std::vector<std::string>{"Light", "Curve", "Color", "Calibration", "Color Mix",
                                                          "Grading", "Detail", "Effects"}));
  EXPECT_EQ(hsl_bands(),
            (std::vector<std::string>{"Red", "Orange", "Yellow", "Green", "Aqua", "Blue", "Purple", "Magenta"}));
  EXPECT_EQ(hsl_centers(), (std::vector<float>{0, 30, 60, 120, 180, 240, 270, 300}));

  const auto correct = std::ranges::count(param_specs(), std::string("correct"), &ParamSpec::domain);
  EXPECT_EQ(correct, 13);
  auto names = contract_names();
  // adjacent_find sees just neighbouring equals, so the names are sorted first to bring duplicates
  // together. This is a local copy, and the contract keeps its order.
  std::ranges::sort(names);
  EXPECT_EQ(std::ranges::adjacent_find(names), names.end()) << "parameter names are unique";
  for (const auto &spec : param_specs()) {
    // Together these two checks ensure min <= default <= max, so clamping a default leaves it
    // unchanged.
    EXPECT_LE(spec.min, spec.default_value) << spec.name;
    EXPECT_LE(spec.default_value, spec.max) << spec.name;
    EXPECT_TRUE(std::ranges::find(parameter_groups(), spec.group) != parameter_groups().end()) << spec.name;
  }
}

TEST(RecipeContract, ExposureSpecReadsEveryField) {
  const ParamSpec &exposure = param_specs().front();
  EXPECT_EQ(exposure.label, "Exposure");
  EXPECT_EQ(exposure.group, "Light");
  EXPECT_EQ(exposure.domain, "correct");
  EXPECT_EQ(exposure.min, -1.0f);
  EXPECT_EQ(exposure.max, 1.0f);
  EXPECT_EQ(exposure.default_value, 0.0f);
  EXPECT_EQ(exposure.step, 0.01f);
  EXPECT_EQ(exposure.doc, "overall brightness (negative darker, positive brighter)");
}

TEST(RecipeContract, ReadingRefusesAParameterWithoutItsDefault) {
  // The one parameter has its other fields, so the absent default is what the reader must report.
  const auto read =
      read_contract(R"({"schemaVersion":4,"hsl":{"bands":[],"centers":[]},)"
                    R"("parameterGroups":[],"parameters":[)"
                    R"({"name":"a","label":"A","group":"g","domain":"style","min":0,"max":1,"step":1,"doc":""}]})");
  ASSERT_FALSE(read);
  EXPECT_TRUE(read.error().starts_with("missing field `default`")) << read.error();
}

TEST(SliderSets, ReadingRefusesMembersItDoesNotName) {
  // The four platform lists are present, which leaves the extra member as the sole fault.
  const auto read = read_slider_sets(R"({"schemaVersion":1,"macos":[],"windows":[],"ios":[],"android":[],"linux":[]})");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(),
            "unknown field `linux`, expected one of `schemaVersion`, `macos`, `windows`, `ios`, `android`");
  const auto missing = read_slider_sets(R"({"schemaVersion":1,"macos":[],"windows":[],"ios":[]})");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("missing field `android`")) << missing.error();
}

TEST(SliderSets, BuiltInSetsKeepTheirRules) {
  const SliderSets &sets = slider_sets();
  EXPECT_EQ(sets.schema_version, 1u);
  // Desktop sets must hold the full contract in order; the phone sets below are selections, of 42
  // and 22 names.
  EXPECT_EQ(sets.macos, contract_names());
  EXPECT_EQ(sets.windows, contract_names());
  EXPECT_EQ(sets.ios.size(), 42u);
  EXPECT_EQ(sets.android.size(), 22u);
  EXPECT_EQ(sets.ios.front(), "exposure");
  EXPECT_EQ(sets.ios.back(), "hslMagentaLum");
  EXPECT_EQ(sets.android.back(), "aberration");
}

// One way to break valid sets and the message it must cause. break_sets is a plain function
// pointer, so the lambdas given for it cannot capture anything.
struct FaultCase {
  const char *what;
  void (*break_sets)(SliderSets &);
  const char *message;
};

class SliderSetsFault : public testing::TestWithParam<FaultCase> {};

TEST_P(SliderSetsFault, NamesTheBrokenRule) {
  // Works on a copy, so the damage does not reach the built-in sets or the next case.
  SliderSets sets = slider_sets();
  GetParam().break_sets(sets);
  EXPECT_EQ(slider_sets_fault(sets, contract()), std::optional<std::string>(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SliderSetsFault,
    testing::Values(FaultCase{"duplicate", [](SliderSets &s) { s.ios.push_back("tint"); },
                              "engine/data/slider-sets.json ios contains duplicate key tint"},
                    FaultCase{"unknown", [](SliderSets &s) { s.android.push_back("Exposure"); },
                              "engine/data/slider-sets.json android contains unknown key Exposure"},
                    FaultCase{"macos lists are checked first",
                              [](SliderSets &s) {
                                // Breaks two lists at once. The android fault is made first, yet
                                // the macos message is expected, so the result depends on the
                                // checking order and not on the order of edits.
                                s.android.push_back("nope");
                                s.macos.push_back("exposure");
                              },
                              "engine/data/slider-sets.json macos contains duplicate key exposure"},
                    FaultCase{"macos short", [](SliderSets &s) { s.macos.pop_back(); },
                              "macOS slider set must equal the complete parameter contract in order"},
                    FaultCase{"windows reordered", [](SliderSets &s) { std::swap(s.windows[0], s.windows[1]); },
                              "Windows slider set must equal the complete parameter contract in order"}),
    [](const auto &info) {
      std::string name = info.param.what;
      // GoogleTest allows no spaces in parameterised test names, so "macos short" becomes
      // "macos_short". The results must also stay unique within the suite.
      std::ranges::replace(name, ' ', '_');
      return name;
    });

TEST(SliderSets, AnySelectionOfContractNamesIsAllowedOnPhones) {
  SliderSets sets = slider_sets();
  // Phones may take a few names in their own order: exposure is first in the contract but comes
  // second here. An empty list is accepted as well.
  sets.ios = {"grain", "exposure"};
  sets.android.clear();
  EXPECT_EQ(slider_sets_fault(sets, contract()), std::nullopt);
}

}  // namespace
}  // namespace vornel::recipe
