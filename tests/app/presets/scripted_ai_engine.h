#pragma once

// The engine's two AI calls as the test scripts them, every other call the
// linked engine's. Answers are the test's own allocations, released by the
// table's own release function.

#include "bridge/engine_calls.h"

#include <optional>
#include <string>
#include <vector>

namespace vornel::presets::test {

struct ScriptedAIEngine {
  // What vornel_ai_build_request and vornel_ai_apply_edit answer (nothing
  // for none), and the texts they were given.
  static inline std::optional<std::string> builtBody;
  static inline std::optional<std::string> readEdit;
  static inline std::vector<std::string> buildInputs;
  static inline std::vector<std::string> readInputs;

  static void reset();
  static const bridge::EngineCalls &calls();
};

}  // namespace vornel::presets::test
