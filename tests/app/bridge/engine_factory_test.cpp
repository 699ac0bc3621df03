/*
 * Checks which engine the factory makes for values of one environment variable: the mock, or else
 * the shared engine.
 */
#include <gtest/gtest.h>

#include "bridge/engine_factory.h"
#include "bridge/mock_engine.h"
#include "bridge/shared_engine.h"

#include <QtGlobal>

namespace vornel::bridge {
namespace {

// Only the exact text "1" selects the substitute.
TEST(EngineFactory, MockOnlyForExactlyOne) {
  struct Case {
    const char *value;  // nullptr: not set
    bool mock;
  };
  const Case cases[] = {{"1", true}, {"true", false}, {" 1", false}, {"01", false}, {"", false}, {nullptr, false}};
  for (const Case &c : cases) {
    // The variable outlives each round, so the unset case has to remove what an earlier round
    // left.
    if (c.value)
      qputenv("VORNEL_MOCK_ENGINE", c.value);
    else
      qunsetenv("VORNEL_MOCK_ENGINE");
    const auto engine = EngineFactory::makeEngine();
    const std::string label = c.value ? c.value : "unset";
    EXPECT_EQ(dynamic_cast<MockEngine *>(engine.get()) != nullptr, c.mock) << label;
    EXPECT_EQ(dynamic_cast<SharedEngine *>(engine.get()) != nullptr, !c.mock) << label;
  }
  // Leaves the process environment without the variable for tests that follow.
  qunsetenv("VORNEL_MOCK_ENGINE");
}

}  // namespace
}  // namespace vornel::bridge
