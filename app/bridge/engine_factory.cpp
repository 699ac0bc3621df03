/*
 * Picks the engine from the environment at each call; an unset variable reads as empty, which
 * gives SharedEngine.
 */
#include "bridge/engine_factory.h"

#include "bridge/mock_engine.h"
#include "bridge/shared_engine.h"

#include <QtGlobal>

namespace vornel::bridge::EngineFactory {

std::unique_ptr<GradingEngine> makeEngine() {
  if (qEnvironmentVariable("VORNEL_MOCK_ENGINE") == QLatin1String("1")) return std::make_unique<MockEngine>();
  return std::make_unique<SharedEngine>();
}

}  // namespace vornel::bridge::EngineFactory
