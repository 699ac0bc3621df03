// Presenting a 24-megapixel JPEG into a 2560 × 1600 surface through the C
// interface: a pan (viewport-only redraw of the last graded frame, which
// grades nothing) and a full present after a recipe change.

#include <benchmark/benchmark.h>

#include "present_stage.h"
#include "support/test_surface.h"

namespace {

using namespace vornel;
using bench::kPresentPhotoHeight;
using bench::kPresentPhotoWidth;
using bench::kPresentViewHeight;
using bench::kPresentViewWidth;

// Times two kinds of redraw, each on its own stage and surface. A first present runs off the clock
// to leave a graded frame, which the pan loop then only shifts while the other loop changes the
// exposure. The surface is declared before the stage because it must outlive it, and a present
// that shows no frame ends the run with an error.
void BM_PresentViewportPan(benchmark::State &state) {
  test::TestSurface surface;
  bench::PresentStage stage(surface.layer());
  if (!stage.present(R"("recipe":{"exposure":0.3})")) return state.SkipWithError("first present failed");
  int step = 0;
  for (auto _ : state) {
    if (!stage.present(bench::PresentStage::panMembers(step++))) return state.SkipWithError("viewport present failed");
  }
  state.counters["MP/s"] =
      benchmark::Counter(kPresentViewWidth * kPresentViewHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PresentViewportPan)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_PresentAfterRecipeChange(benchmark::State &state) {
  test::TestSurface surface;
  bench::PresentStage stage(surface.layer());
  if (!stage.present(R"("recipe":{"exposure":0.3})")) return state.SkipWithError("first present failed");
  int step = 0;
  for (auto _ : state) {
    // Exposure steps from 0.00 to 0.49 and then wraps to 0.00, so no iteration repeats the recipe
    // before it.
    const std::string recipe = R"("recipe":{"exposure":)" + std::to_string(0.01 * (step++ % 50)) + "}";
    if (!stage.present(recipe)) return state.SkipWithError("full present failed");
  }
  // Counts the photo's 24 megapixels, where the pan counts the view's 4.096, so the two rates are
  // not directly comparable.
  state.counters["MP/s"] =
      benchmark::Counter(kPresentPhotoWidth * kPresentPhotoHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PresentAfterRecipeChange)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace
