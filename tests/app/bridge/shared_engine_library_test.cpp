#include <gtest/gtest.h>

#include "bridge/shared_engine.h"
#include "engine_test_support.h"

namespace vornel::bridge {
namespace {

// The engine library the application is linked with, through the same
// bridge the stub tests exercise.
TEST(SharedEngineOnTheLinkedLibrary, SessionAndCatalogue) {
  SharedEngine engine;
  ASSERT_TRUE(engine.isReady());
  const auto closed = testing::await(engine.closePhoto(QStringLiteral("ffi-999")));
  if (!closed) {
    EXPECT_EQ(closed.error().kind(), EngineError::Kind::Engine) << closed.error().description().toStdString();
  }

  // The application reads the engine's own contract and presets.
  const auto specs = engine.paramSpecs();
  ASSERT_TRUE(specs);
  EXPECT_FALSE(specs->contract.parameters.isEmpty());
  for (const ParamSpec &parameter : specs->contract.parameters)
    EXPECT_TRUE(specs->defaultRecipe.contains(parameter.name)) << parameter.name.toStdString();
  const QList<PresetInfo> presets = engine.presetList();
  EXPECT_FALSE(presets.isEmpty());
  ASSERT_TRUE(engine.capabilities());
}

}  // namespace
}  // namespace vornel::bridge
