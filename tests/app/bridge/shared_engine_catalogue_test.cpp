/*
 * Runs the bridge's session-less calls for parameter specs, presets, cube tables and capabilities
 * against one process-wide stub engine. A test scripts the answer under an export name, or under
 * the name plus a colon and the exact request JSON, builds a SharedEngine over the stub's calls
 * and checks the decoded value. Scripting again replaces the answer, so one engine can be asked
 * repeatedly.
 */
#include <gtest/gtest.h>

#include "bridge/shared_engine.h"
#include "stub_engine.h"

namespace vornel::bridge {
namespace {

using testing::StubEngine;

// The stub outlives the tests, so without the reset in SetUp its scripts and counters would carry
// over from one test to the next.
class SharedEngineCatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override { stub().reset(); }
  void TearDown() override {
    EXPECT_EQ(stub().liveStrings(), 0);
    EXPECT_EQ(stub().misuses(), 0);
  }
  static const StubEngine &stub() { return StubEngine::instance(); }
};

std::string contractText() {
  RecipeContract contract;
  contract.schemaVersion = 1;
  // A default of 12 for contrast tells a real fallback from one that merely fills in zeros.
  contract.parameterGroups = {"light"};
  contract.parameters = {ParamSpec{.name = "exposure", .group = "light", .min = -5, .max = 5, .defaultValue = 0},
                         ParamSpec{.name = "contrast", .group = "light", .min = -100, .max = 100, .defaultValue = 12}};
  return Json(contract).dump();
}

std::string presetAnswer(const QString &name) {
  return Json{{"ok", PresetInfo{.name = name, .global = {{"exposure", 0.25}}}}}.dump();
}

TEST_F(SharedEngineCatalogueTest, ParamSpecsFallsBackToTheContractDefaults) {
  stub().failSessionCreate(true);  // the catalogue needs no session
  stub().script("vornel_param_specs", contractText().c_str());
  SharedEngine engine(stub().calls());
  const auto withoutRecipe = engine.paramSpecs();
  ASSERT_TRUE(withoutRecipe);
  // No default recipe is scripted yet, so the values come from each parameter's defaultValue.
  EXPECT_EQ(withoutRecipe->defaultRecipe, (Recipe{{"exposure", 0}, {"contrast", 12}}));

  // A readable recipe replaces the defaults whole: contrast is absent from the result, not merged
  // in as 12.
  stub().script("vornel_default_recipe", R"({"exposure":0.5})");
  EXPECT_EQ(engine.paramSpecs()->defaultRecipe, (Recipe{{"exposure", 0.5}}));
  // Text where a number belongs makes the recipe unreadable, and both contract defaults return.
  stub().script("vornel_default_recipe", R"({"exposure":"high"})");
  EXPECT_EQ(engine.paramSpecs()->defaultRecipe.size(), 2);

  // The contract itself has no fallback: without its parameters there is no value at all.
  stub().script("vornel_param_specs", R"({"schemaVersion":1})");
  EXPECT_FALSE(engine.paramSpecs());
  stub().script("vornel_param_specs", nullptr);
  EXPECT_FALSE(engine.paramSpecs());
}

TEST_F(SharedEngineCatalogueTest, PresetListSkipsPresetsWhoseDetailFails) {
  stub().script("vornel_preset_list", R"(["Portra","Say \"cheese\"","Broken","Missing"])");
  stub().script(R"(vornel_preset_full:{"name":"Portra"})", presetAnswer("Portra").c_str());
  // The key must spell the quotes as the request's JSON escapes them, or the script would not
  // match.
  stub().script(R"(vornel_preset_full:{"name":"Say \"cheese\""})", presetAnswer(R"(Say "cheese")").c_str());
  stub().script(R"(vornel_preset_full:{"name":"Broken"})", R"({"err":"preset not found"})");
  stub().script(R"(vornel_preset_full:{"name":"Missing"})", nullptr);
  SharedEngine engine(stub().calls());
  const QList<PresetInfo> presets = engine.presetList();
  ASSERT_EQ(presets.size(), 2);
  EXPECT_EQ(presets[0].name, "Portra");
  EXPECT_EQ(presets[1].name, R"(Say "cheese")");

  stub().script("vornel_preset_list", R"({"not":"a list"})");
  EXPECT_TRUE(engine.presetList().isEmpty());
}

TEST_F(SharedEngineCatalogueTest, CubeLutAndCapabilities) {
  stub().script("vornel_parse_cube_lut", R"({"ok":{"size":2,"data":[1,2,3,255],"amount":1}})");
  SharedEngine engine(stub().calls());
  const auto lut = engine.parseCubeLut("LUT_3D_SIZE 2\n/ \"x\"");
  ASSERT_TRUE(lut);
  EXPECT_EQ(lut->size, 2);
  EXPECT_EQ(stub().requestsTo("vornel_parse_cube_lut"),
            std::vector<std::string>{R"({"text":"LUT_3D_SIZE 2\n\/ \"x\""})"});
  // A text "err" wins even over a complete "ok".
  stub().script("vornel_parse_cube_lut", R"({"err":"bad cube","ok":{"size":2,"data":[1,2,3,255],"amount":1}})");
  EXPECT_FALSE(engine.parseCubeLut("x"));

  stub().script("vornel_capabilities", R"({"importFormats":["DNG"],"nativeLivePreview":true})");
  EXPECT_EQ(engine.capabilities(),
            (EngineCapabilities{R"({"importFormats":["DNG"],"nativeLivePreview":true})", true, false}));
  stub().script("vornel_capabilities", nullptr);
  EXPECT_FALSE(engine.capabilities());
}

}  // namespace
}  // namespace vornel::bridge
