/*
 * Answers the engine's AI calls from a script held in static members: a call first records its
 * request text, then hands out a malloc'd copy of the scripted answer, or null for none. reset()
 * restores the starting answers and empties the records, which otherwise carry over from test to
 * test.
 */
#include "scripted_ai_engine.h"

#include <cstdlib>
#include <cstring>

namespace vornel::presets::test {
namespace {

char *copy(const std::optional<std::string> &text) {
  if (!text) return nullptr;
  // The extra byte holds the terminating null that c_str() supplies.
  char *out = static_cast<char *>(std::malloc(text->size() + 1));
  std::memcpy(out, text->c_str(), text->size() + 1);
  return out;
}

char *build(const char *request) {
  ScriptedAIEngine::buildInputs.emplace_back(request);
  return copy(ScriptedAIEngine::builtBody);
}

char *read(const char *request) {
  ScriptedAIEngine::readInputs.emplace_back(request);
  return copy(ScriptedAIEngine::readEdit);
}

void release(char *text) { std::free(text); }

}  // namespace

void ScriptedAIEngine::reset() {
  builtBody = R"({"model":"placeholder","messages":[],"temperature":0.3,"max_tokens":1800})";
  readEdit = R"({"ok":{"recipe":{"exposure":0.5,"contrast":0.0},"reset":false,"explanation":"Brighter."}})";
  buildInputs.clear();
  readInputs.clear();
}

const bridge::EngineCalls &ScriptedAIEngine::calls() {
  // Made on the first call and shared afterwards.
  static const bridge::EngineCalls table = [] {
    bridge::EngineCalls calls = bridge::linkedEngineCalls();
    calls.ai_build_request = &build;
    calls.ai_apply_edit = &read;
    calls.free_string = &release;
    return calls;
  }();
  return table;
}

}  // namespace vornel::presets::test
