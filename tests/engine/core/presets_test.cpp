/*
 * Guards the built-in looks and the JSON reader for preset files. The first group walks the list
 * from built_in_presets and checks names, order, value ranges and curve shape, then pins values
 * that give single looks their character. The second group wraps small definitions in a document
 * and checks what read_presets accepts, what it fills in and how it words a refusal.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "core/presets.h"
#include "core/recipe.h"

namespace vornel::presets {
namespace {

const std::vector<std::string> kNames = {
    "Digicam",          "Golden Hour",    "Amber Archive", "Vivid Slide",   "Blue Hour", "Flash Night",   "Neon Night",
    "Soft Print",       "Clean Everyday", "Quiet Cinema",  "Deep Negative", "Teal Dusk", "Bleach Bypass", "High Key",
    "Natural Portrait", "Verdant",        "Overcast Lift", "B&W Film",      "Hard Mono", "Cross Process"};

// Throws on an unknown name, so a renamed look fails with its name in the message instead of
// through a null pointer.
const BuiltInPresetDef &named(std::string_view name) {
  const BuiltInPresetDef *found = preset_by_name(name);
  if (found == nullptr) throw std::logic_error("no preset " + std::string(name));
  return *found;
}

TEST(BuiltInPresets, ListsTheTwentyLooksInDisplayOrder) {
  std::vector<std::string> names;
  for (const auto &definition : built_in_presets()) names.push_back(definition.name);
  EXPECT_EQ(names, kNames);
}

TEST(BuiltInPresets, LookupIsExactAndCaseSensitive) {
  // Addresses are compared, not contents: the lookup must point into the very list that
  // built_in_presets returns, so both calls have to share one storage.
  EXPECT_EQ(preset_by_name("B&W Film"), &built_in_presets()[17]);
  EXPECT_EQ(preset_by_name("Digicam"), &built_in_presets()[0]);
  for (const char *miss : {"digicam", "Digicam ", " Digicam", ""}) {
    EXPECT_EQ(preset_by_name(miss), nullptr) << '"' << miss << '"';
  }
}

TEST(BuiltInPresets, EveryLookSetsTheSameSeventySixParametersInsideTheContract) {
  const Recipe defaults = default_recipe();
  for (const auto &definition : built_in_presets()) {
    SCOPED_TRACE(definition.name);
    const Recipe &global = definition.preset.global;
    EXPECT_EQ(global.size(), 76u);
    EXPECT_FALSE(global.contains("temperature"));
    EXPECT_FALSE(global.contains("tint"));
    for (const auto &[name, value] : global) EXPECT_TRUE(defaults.contains(name)) << name;
    for (const char *zero : {"hue", "luminanceNR", "colorNR"}) EXPECT_EQ(global.at(zero), 0.0f) << zero;
    // Clamping changes nothing when each value is already in range, so equality proves the ranges.
    // The look holds neither temperature nor tint, so both are taken out of the clamped copy
    // before the maps are compared.
    Recipe clamped = clamp_recipe(global);
    clamped.erase("temperature");
    clamped.erase("tint");
    EXPECT_EQ(clamped, global) << "every value lies inside its range";
    EXPECT_EQ(definition.with_stamp, definition.name == "Digicam");
    EXPECT_TRUE(definition.swatch.starts_with("linear-gradient(135deg, #"));
  }
}

TEST(BuiltInPresets, CurvesRunFromBlackToWhiteInsideTheSquare) {
  for (const auto &definition : built_in_presets()) {
    const Curves &curves = definition.preset.curves;
    for (const auto *points : {&curves.rgb, &curves.r, &curves.g, &curves.b}) {
      SCOPED_TRACE(definition.name);
      // This has to stop the test, because front() and back() are undefined on an empty vector.
      ASSERT_GE(points->size(), 2u);
      EXPECT_EQ(points->front().x, 0.0f);
      EXPECT_EQ(points->back().x, 1.0f);
      for (std::size_t i = 0; i < points->size(); ++i) {
        EXPECT_GE((*points)[i].y, 0.0f);
        EXPECT_LE((*points)[i].y, 1.0f);
        if (i > 0) {
          // Strictly rising x also refuses two points at the same position.
          EXPECT_LT((*points)[i - 1].x, (*points)[i].x);
        }
      }
    }
  }
  const Curves &cross = named("Cross Process").preset.curves;
  // The ends are fixed in x but free in y: this green curve starts at 0.04, so its black is
  // lifted.
  EXPECT_EQ(cross.g.front().y, 0.04f);
  EXPECT_EQ(cross.r[1].y, 0.22f);
  EXPECT_EQ(named("Digicam").preset.curves.rgb.size(), 2u);
}

TEST(BuiltInPresets, DigicamKeepsItsSignatureValues) {
  const Recipe &digicam = named("Digicam").preset.global;
  EXPECT_EQ(digicam.at("exposure"), 0.052f);
  EXPECT_EQ(digicam.at("sharpness"), 0.42f);
  EXPECT_EQ(digicam.at("chromaNoise"), 0.24f);
  EXPECT_EQ(digicam.at("aberration"), 0.18f);
  EXPECT_EQ(digicam.at("sharpenRadius"), 0.75f);
  for (const auto &definition : built_in_presets()) {
    // Digicam sets the limits used below, and the strict comparisons would fail against its own
    // values. They keep it the look with the smallest sharpening radius and the strongest chroma
    // noise and aberration.
    if (definition.name == "Digicam") continue;
    const Recipe &global = definition.preset.global;
    EXPECT_GT(global.at("sharpenRadius"), 0.75f) << definition.name;
    EXPECT_LT(global.at("chromaNoise"), 0.24f) << definition.name;
    EXPECT_LT(global.at("aberration"), 0.18f) << definition.name;
  }
}

TEST(BuiltInPresets, CleanEverydayIsTheLightestLook) {
  const Recipe &clean = named("Clean Everyday").preset.global;
  const auto non_zero = std::ranges::count_if(clean, [](const auto &entry) { return entry.second != 0; });
  // Pins the exact count, 31 of the 76 parameters, so moving any value to or away from zero shows
  // up here.
  EXPECT_EQ(non_zero, 31);
  for (const char *off : {"vignette", "grain", "halation", "pushPull"}) EXPECT_EQ(clean.at(off), 0.0f) << off;
}

TEST(BuiltInPresets, MonochromeLooksCarryOnlyLuminanceMixing) {
  for (const char *name : {"B&W Film", "Hard Mono"}) {
    SCOPED_TRACE(name);
    const Recipe &global = named(name).preset.global;
    EXPECT_EQ(global.at("monochrome"), 1.0f);
    for (const auto &[key, value] : global) {
      const bool calibration = key.starts_with("cal");
      // Keys such as hslOrangeLum pass this filter and may be non-zero; hue and saturation keys of
      // the same group may not.
      const bool mix_hue_or_sat = key.starts_with("hsl") && !key.ends_with("Lum");
      if (calibration || mix_hue_or_sat) {
        EXPECT_EQ(value, 0.0f) << key;
      }
    }
  }
  const Recipe &film = named("B&W Film").preset.global;
  EXPECT_EQ(film.at("hslOrangeLum"), 0.18f);
  EXPECT_EQ(film.at("hslBlueLum"), -0.22f);
  // The flag is checked on the full list, so a colour look that turns monochrome is caught too.
  for (const auto &definition : built_in_presets()) {
    const bool mono = definition.name == "B&W Film" || definition.name == "Hard Mono";
    EXPECT_EQ(definition.preset.global.at("monochrome"), mono ? 1.0f : 0.0f) << definition.name;
  }
}

// Three curves are empty and the fourth has a single point, which the reader accepts. The
// two-point minimum and fixed ends checked above apply to the built-in looks, not to files.
constexpr const char *kCurves = R"("curves":{"rgb":[],"r":[],"g":[],"b":[{"x":0,"y":0.5}]})";

std::string document_with(const std::string &definition) {
  return R"({"schemaVersion":2,"presets":[)" + definition + "]}";
}

TEST(ReadPresets, MissingStampFlagReadsAsFalse) {
  const auto result = read_presets(
      document_with(R"({"name":"A","swatch":"s","preset":{"global":{"exposure":0.5},)" + std::string(kCurves) + "}}"));
  ASSERT_TRUE(result) << result.error();
  const PresetsContract &read = *result;
  ASSERT_EQ(read.presets.size(), 1u);
  EXPECT_EQ(read.schema_version, 2u);
  EXPECT_FALSE(read.presets[0].with_stamp);
  EXPECT_EQ(read.presets[0].preset.global.at("exposure"), 0.5f);
  EXPECT_EQ(read.presets[0].preset.curves.b.size(), 1u);
  EXPECT_TRUE(read.presets[0].preset.curves.rgb.empty());
}

TEST(ReadPresets, ArrayFormMayLeaveOutTheStampFlag) {
  // Fields are given by position here: name, swatch, then the preset as its global values followed
  // by the four curves. The array ends there, and the stamp flag reads as false.
  const auto result = read_presets(document_with(R"(["A","s",[{"exposure":0.5},[[],[],[],[]]]])"));
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->presets[0].name, "A");
  EXPECT_FALSE(result->presets[0].with_stamp);
}

TEST(ReadPresets, RefusesIncompleteDefinitions) {
  const std::string preset = R"("preset":{"global":{},)" + std::string(kCurves) + "}";
  // The first three cases each lack one required field, and the fourth has all of them but a null
  // value. Messages are matched by their start, and the column number is left open so that small
  // edits to the JSON do not break the test.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"swatch":"s",)" + preset + "}", "missing field `name`"},
      {R"({"name":"A",)" + preset + "}", "missing field `swatch`"},
      {R"({"name":"A","swatch":"s"})", "missing field `preset`"},
      {R"({"name":"A","swatch":"s","preset":{"global":{"exposure":null},)" + std::string(kCurves) + "}}",
       "invalid type: null, expected f32"},
  };
  for (const auto &[definition, message] : cases) {
    const auto result = read_presets(document_with(definition));
    ASSERT_FALSE(result) << definition;
    EXPECT_TRUE(result.error().starts_with(message)) << result.error();
    EXPECT_NE(result.error().find(" at line 1 column "), std::string::npos) << result.error();
  }
}

}  // namespace
}  // namespace vornel::presets
