// The AI card's derived content of a review: the narration sentence and the
// change entries of two full recipes from the engine's own contract, every
// contract parameter changed (each by a different amount, so the ordering
// does real work).

#include "bridge/shared_engine.h"
#include "presets/ai_change_entries.h"
#include "presets/edit_narration.h"

#include <benchmark/benchmark.h>

namespace {

using namespace vornel;

struct Review {
  bridge::RecipeContract contract;
  bridge::Recipe base;
  bridge::Recipe proposed;
};

const Review &review() {
  static const Review made = [] {
    bridge::SharedEngine engine;
    const bridge::EngineParamSpecs specs = engine.paramSpecs().value_or(bridge::EngineParamSpecs{});
    Review r{specs.contract, specs.defaultRecipe, specs.defaultRecipe};
    int i = 0;
    for (const bridge::ParamSpec &param : specs.contract.parameters) {
      r.base[param.name] = param.defaultValue;
      r.proposed[param.name] = param.defaultValue + (i % 2 ? -1 : 1) * (0.05 + 0.01 * (i % 37));
      ++i;
    }
    return r;
  }();
  return made;
}

void BM_AICardDerivedContent(benchmark::State &state) {
  const Review &r = review();
  if (r.contract.parameters.isEmpty()) {
    state.SkipWithError("the engine gave no contract");
    return;
  }
  const std::optional<bridge::RecipeContract> contract = r.contract;
  for (auto _ : state) {
    benchmark::DoNotOptimize(presets::EditNarration::summary(r.base, r.proposed));
    benchmark::DoNotOptimize(presets::changedParams(r.base, r.proposed, contract));
  }
  state.counters["params"] = double(r.contract.parameters.size());
}
BENCHMARK(BM_AICardDerivedContent)->Unit(benchmark::kMicrosecond);

}  // namespace
