/*
 * Pins the exact JSON that the catalogue calls give for capabilities, parameter specs, the default
 * recipe and presets. These calls take no session: they answer straight away or look up a preset
 * by the name in a request. Much is compared as raw text, since member order, spacing and number
 * format belong to the contract and would be lost by parsing. Parsed JSON is used for counts and
 * single values. A parameterised suite holds both preset lookups to the same error messages.
 */
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "ffi_call_support.h"
#include "vornel_ffi.h"

namespace {

using vornel::test::take;

// The whole answer is compared, so adding, removing or renaming a capability means changing this
// string too.
TEST(Catalogue, CapabilitiesAnswerTheSixteenSortedMembers) {
  const std::string text = take(vornel_capabilities());
  EXPECT_EQ(text, R"({"builtInPresets":true,"compareSplit":true,"creativeLut":true,"crop":true,"curves":true,)"
                  R"("dateStamp":true,"engine":"vornel C++ engine on the CPU render layer",)"
                  R"("exportFormats":["jpeg","png","tiff"],"globalSliders":true,"histogram":true,)"
                  R"("importFormats":["jpeg","png","webp","dng","arw","cr3","nef","raf"],"masks":true,)"
                  R"("nativeLivePreview":true,"rawKelvinWhiteBalance":true,"version":"0.0.0",)"
                  R"("whiteBalanceEyedropper":true})");
}

TEST(Catalogue, ParamSpecsAnswerTheContractWithWidenedNumbers) {
  const std::string text = take(vornel_param_specs());
  // The parameter line uses the delimiter j because its doc text contains a closing parenthesis
  // followed by a quote, which would end a plain raw string early. The step is the
  // single-precision 0.01 written as a double, hence 0.009999999776482582.
  EXPECT_TRUE(text.starts_with(
      R"({"hsl":{"bands":["Red","Orange","Yellow","Green","Aqua","Blue","Purple","Magenta"],)"
      R"("centers":[0.0,30.0,60.0,120.0,180.0,240.0,270.0,300.0]},)"
      R"("parameterGroups":["Light","Curve","Color","Calibration","Color Mix","Grading","Detail","Effects"],)"
      R"j("parameters":[{"default":0.0,"doc":"overall brightness (negative darker, positive brighter)",)j"
      R"("group":"Light","label":"Exposure","max":1.0,"min":-1.0,"name":"exposure",)"
      R"("step":0.009999999776482582},)"))
      << text.substr(0, 600);
  // The document and its slider sets carry separate version numbers, 4 here and 1 inside
  // sliderSets.
  EXPECT_NE(text.find(R"(}],"schemaVersion":4,"sliderSets":{"android":["exposure",)"), std::string::npos);
  EXPECT_NE(text.find(R"("name":"shadowHue","step":1.0})"), std::string::npos);
  EXPECT_EQ(text.find("domain"), std::string::npos);

  // Parsing sorts the members of an object, so the parsed form serves for sizes and values, while
  // the order checks below go back to the text.
  const auto specs = nlohmann::json::parse(text);
  EXPECT_EQ(specs["parameters"].size(), 78u);
  const auto &sets = specs["sliderSets"];
  EXPECT_EQ(sets["schemaVersion"], 1);
  EXPECT_EQ(sets["macos"].size(), 78u);
  EXPECT_EQ(sets["windows"], sets["macos"]);
  EXPECT_EQ(sets["ios"].size(), 42u);
  EXPECT_EQ(sets["android"].size(), 22u);
  EXPECT_NE(text.find(R"("ios":[)"), std::string::npos);
  EXPECT_LT(text.find(R"("macos":[)"), text.find(R"("schemaVersion":1,"windows":[)"));
}

// The recipe has 78 entries, as many as the parameter specs list. Defaults are not uniformly zero:
// shadowHue starts at 210 and vignetteMidpoint at 0.5.
TEST(Catalogue, DefaultRecipeHoldsEveryParameterInSinglePrecision) {
  const std::string text = take(vornel_default_recipe());
  const auto recipe = nlohmann::json::parse(text);
  EXPECT_EQ(recipe.size(), 78u);
  EXPECT_EQ(recipe["shadowHue"], 210.0);
  EXPECT_EQ(recipe["exposure"], 0.0);
  EXPECT_NE(text.find(R"("vignetteMidpoint":0.5)"), std::string::npos);
  EXPECT_EQ(text.find(' '), std::string::npos);
}

// The list is not alphabetical, so sorting it or keeping it in a sorted map would fail here.
TEST(Catalogue, PresetListKeepsTheDocumentOrder) {
  EXPECT_EQ(take(vornel_preset_list()),
            R"(["Digicam","Golden Hour","Amber Archive","Vivid Slide","Blue Hour","Flash Night",)"
            R"("Neon Night","Soft Print","Clean Everyday","Quiet Cinema","Deep Negative","Teal Dusk",)"
            R"("Bleach Bypass","High Key","Natural Portrait","Verdant","Overcast Lift","B&W Film",)"
            R"("Hard Mono","Cross Process"])");
}

// Unlike the recipe lookup, the full preset widens its single-precision values to double: exposure
// 0.052 appears as 0.052000001072883606. A client that compares the two answers must compare them
// as floats.
TEST(Catalogue, PresetFullAnswersSortedMembersWithWidenedNumbers) {
  const std::string text = take(vornel_preset_full(R"({"name":"Digicam"})"));
  EXPECT_TRUE(text.starts_with(R"({"ok":{"curves":{"b":[{"x":0.0,"y":0.0},{"x":1.0,"y":1.0}],"g":[)"))
      << text.substr(0, 200);
  EXPECT_NE(text.find(R"("exposure":0.052000001072883606,)"), std::string::npos);
  EXPECT_NE(text.find(R"("global":{"aberration":0.18000000715255737,)"), std::string::npos);
  EXPECT_TRUE(
      text.ends_with(R"j(},"name":"Digicam","swatch":"linear-gradient(135deg, #14698a, #e27561)","withStamp":true}})j"))
      << text.substr(text.size() - 200);

  const std::string cross = take(vornel_preset_full(R"({"name":"Cross Process"})"));
  EXPECT_NE(cross.find(R"("g":[{"x":0.0,"y":0.03999999910593033},{"x":0.25,"y":0.3199999928474426},)"),
            std::string::npos);
  EXPECT_TRUE(cross.ends_with(R"("withStamp":false}})"));
}

TEST(Catalogue, PresetRecipeAnswersTheValuesInSinglePrecision) {
  const std::string text = take(vornel_preset_recipe(R"({"name":"Digicam"})"));
  ASSERT_TRUE(text.starts_with(R"({"ok":{)")) << text;
  EXPECT_NE(text.find(R"("exposure":0.052,)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("sharpenRadius":0.75)"), std::string::npos) << text;
  const auto recipe = nlohmann::json::parse(text)["ok"];
  // A preset recipe is smaller than the default recipe, 76 entries against 78, and temperature is
  // among those left out.
  EXPECT_EQ(recipe.size(), 76u);
  EXPECT_FALSE(recipe.contains("temperature"));
}

// One bad request and the exact answer expected from both lookups.
struct LookupFailure {
  const char *request;
  const char *answer;
};

class PresetLookupFailure : public testing::TestWithParam<LookupFailure> {};

TEST_P(PresetLookupFailure, BothLookupsAnswerTheSameMessage) {
  const LookupFailure &c = GetParam();
  EXPECT_EQ(take(vornel_preset_full(c.request)), c.answer);
  EXPECT_EQ(take(vornel_preset_recipe(c.request)), c.answer);
}

// The cases go from the outside in: a null pointer, bytes that are not UTF-8, broken JSON, a
// missing or non-string name, then an unknown name. The broken request is 8 characters long, which
// is the column its message reports. Names match exactly, so a lower-case letter or a trailing
// space fails, and quotes in a name are escaped in the message.
INSTANTIATE_TEST_SUITE_P(
    Cases, PresetLookupFailure,
    testing::Values(LookupFailure{nullptr, R"({"err":"null pointer"})"},
                    LookupFailure{"{\"name\":\"Digi\xff\"}", R"({"err":"invalid utf-8"})"},
                    LookupFailure{R"({"name":)", R"({"err":"EOF while parsing a value at line 1 column 8"})"},
                    LookupFailure{R"({"name":7})", R"({"err":"missing 'name' field"})"},
                    LookupFailure{R"({})", R"({"err":"missing 'name' field"})"},
                    LookupFailure{R"(["Digicam"])", R"({"err":"missing 'name' field"})"},
                    LookupFailure{R"({"name":"digicam"})", R"({"err":"preset 'digicam' not found"})"},
                    LookupFailure{R"({"name":"Digicam "})", R"({"err":"preset 'Digicam ' not found"})"},
                    LookupFailure{R"({"name":"say \"hi\""})", R"({"err":"preset 'say \"hi\"' not found"})"}));

}  // namespace
