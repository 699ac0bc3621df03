#pragma once

#include "bridge/grading_engine.h"

#include <memory>

namespace vornel::bridge::EngineFactory {

// The engine of this run: MockEngine when the environment variable
// VORNEL_MOCK_ENGINE is exactly "1", otherwise SharedEngine (also when its
// session could not be created: it then reports isReady false).
std::unique_ptr<GradingEngine> makeEngine();

}  // namespace vornel::bridge::EngineFactory
