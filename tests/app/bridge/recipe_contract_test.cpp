/*
 * Tests reading the engine's description of its parameters into RecipeContract and writing it
 * back. engineContract() supplies one valid answer; the tests decode it as it is or damage a copy
 * first. Decoding is tolerant of extra keys but strict about missing or mistyped ones. The last
 * tests cover comparing parameter specs and choosing a display format for them.
 */
#include <gtest/gtest.h>

#include "document/json_support.h"
#include "bridge/recipe_contract.h"
#include "kit/param_format.h"

namespace vornel::bridge {
namespace {

// The engine's answer, including keys the application does not keep.
Json engineContract() {
  return Json::parse(R"({
    "schemaVersion": 3,
    "parameterGroups": ["Light", "Color"],
    "hsl": {"bands": ["Red", "Orange"], "centers": [0, 30]},
    "parameters": [
      {"name": "exposure", "label": "Exposure", "group": "Light", "domain": "global",
       "min": -5, "max": 5, "step": 0.01, "default": 0.5, "doc": "Overall brightness"},
      {"name": "hslRedHue", "label": "Hue", "group": "Color", "domain": "hsl",
       "min": -100, "max": 100, "step": 1, "default": 0, "doc": ""}
    ],
    "sliderSets": {"schemaVersion": 1, "macos": ["exposure"], "windows": [], "ios": [], "android": []},
    "engineNote": "ignored"
  })");
}

TEST(RecipeContract, DecodesTheEngineAnswerAndDropsUnknownKeys) {
  const auto contract = decodeJson<RecipeContract>(engineContract());
  ASSERT_TRUE(contract);
  EXPECT_EQ(contract->schemaVersion, 3);
  // Stops here on a wrong count, because the next lines index into the list.
  ASSERT_EQ(contract->parameters.size(), 2);
  // The JSON key is "default", while the member has the name defaultValue.
  EXPECT_EQ(contract->parameters[0].defaultValue, 0.5);
  EXPECT_EQ(contract->parameters[0].id(), QStringLiteral("exposure"));
  EXPECT_EQ(contract->hsl.bands, (QList<QString>{QStringLiteral("Red"), QStringLiteral("Orange")}));

  // Writing gives only what the structs hold, so unknown keys such as "domain" are gone, yet
  // decoding this smaller form gives an equal contract.
  const Json written = *contract;
  EXPECT_FALSE(written.contains("engineNote"));
  EXPECT_FALSE(written["parameters"][0].contains("domain"));
  EXPECT_EQ(written["parameters"][0]["default"], 0.5);
  EXPECT_EQ(decodeJson<RecipeContract>(written), contract);
}

TEST(RecipeContract, AnyBrokenPartFailsTheWhole) {
  struct Case {
    const char *what;
    void (*breakIt)(Json &);
  };
  const Case cases[] = {
      {"defaultValue instead of default",
       [](Json &c) {
         // The value is present but under the C++ member's name, which must not be accepted as a
         // substitute for the JSON key.
         c["parameters"][0].erase("default");
         c["parameters"][0]["defaultValue"] = 0.5;
       }},
      {"sliderSets without android", [](Json &c) { c["sliderSets"].erase("android"); }},
      {"fractional schemaVersion", [](Json &c) { c["schemaVersion"] = 4.5; }},
      {"null doc", [](Json &c) { c["parameters"][1]["doc"] = nullptr; }},
      {"number as text", [](Json &c) { c["parameters"][1]["min"] = "-100"; }},
      {"band that is not text", [](Json &c) { c["hsl"]["bands"][1] = 7; }},
  };
  for (const Case &c : cases) {
    // Each case starts from a new valid contract, so a refusal comes from that case's single
    // change and not from an earlier one.
    Json contract = engineContract();
    c.breakIt(contract);
    EXPECT_FALSE(decodeJson<RecipeContract>(contract)) << c.what;
  }
}

TEST(RecipeContract, SpecsDifferingOnlyInDocAreNotEqual) {
  const ParamSpec a{QStringLiteral("exposure"),
                    QStringLiteral("Exposure"),
                    QStringLiteral("Light"),
                    QStringLiteral("one"),
                    -5,
                    5,
                    0.01,
                    0};
  // The copy differs in nothing but the doc text, so the inequality shows that comparison includes
  // it.
  ParamSpec b = a;
  b.doc = QStringLiteral("two");
  EXPECT_NE(a, b);
}

TEST(RecipeContract, SpecsPickEVOnlyForExposure) {
  ParamSpec spec;
  spec.name = "exposure";
  // The name alone decides here, as the range has not been set yet. For another name the format is
  // built from the name and the range, as the contrast case shows.
  EXPECT_EQ(kit::ParamFormat::forSpec(spec).kind(), kit::ParamFormat::Kind::ExposureEV);
  spec.name = "contrast";
  spec.min = -1;
  spec.max = 1;
  EXPECT_EQ(kit::ParamFormat::forSpec(spec), kit::ParamFormat::grade("contrast", -1, 1));
}

}  // namespace
}  // namespace vornel::bridge
