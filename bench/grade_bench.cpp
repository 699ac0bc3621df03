// Throughput of the grade pass on a 24 MP source: (a) a neutral recipe, (b) the
// Digicam look, (c) every stage on (Digicam plus both noise reductions and
// dehaze). Each iteration writes the uniforms and runs the pass, as every
// render of an open photo does; the source's halation glow is built by a
// render before the timed ones. `first_grade` times the first render of a
// new source, which builds it.

#include <benchmark/benchmark.h>
#include <tbb/global_control.h>

#include <cmath>
#include <optional>
#include <cstdint>
#include <random>
#include <vector>

#include "core/grade_renderer.h"
#include "core/presets.h"
#include "core/recipe.h"
#include "core/render_params.h"
#include "gpu/device.h"
#include "gpu/half.h"

namespace {

using vornel::RenderParams;

constexpr std::uint32_t kWidth = 6000;
constexpr std::uint32_t kHeight = 4000;

RenderParams neutral() { return vornel::recipe_to_render_params({}); }

vornel::Recipe digicam_recipe() { return vornel::presets::preset_by_name("Digicam")->preset.global; }

RenderParams digicam() { return vornel::recipe_to_render_params(digicam_recipe()); }

RenderParams every_stage() {
  vornel::Recipe recipe = digicam_recipe();
  recipe["luminanceNR"] = 0.5f;
  recipe["colorNR"] = 0.5f;
  recipe["dehaze"] = 0.3f;
  return vornel::recipe_to_render_params(recipe);
}

// A photo-like source: smooth colour gradients with a little noise.
std::vector<std::byte> source_bytes() {
  std::vector<std::byte> bytes(std::size_t{kWidth} * kHeight * 8);
  auto *halves = reinterpret_cast<vornel::HalfBits *>(bytes.data());
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> noise(-0.02f, 0.02f);
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      const float u = static_cast<float>(x) / kWidth, v = static_cast<float>(y) / kHeight;
      const float rgba[4] = {u * u + noise(rng), 0.5f * v + 0.3f * u + noise(rng), 0.8f * (1 - u) * v + noise(rng), 1};
      for (int c = 0; c < 4; ++c) halves[(std::size_t{y} * kWidth + x) * 4 + c] = vornel::float_to_half(rgba[c]);
    }
  }
  return bytes;
}

void render(vornel::grade::GradeRenderer &renderer, vornel::gpu::Queue &queue, const RenderParams &p) {
  renderer.write_uniforms(queue, p);
  vornel::gpu::CommandEncoder encoder("bench");
  renderer.encode(encoder);
  queue.submit(std::move(encoder).finish());
}

void count_pixels(benchmark::State &state) {
  state.counters["MP/s"] = benchmark::Counter(static_cast<double>(kWidth) * kHeight * 1e-6 * state.iterations(),
                                              benchmark::Counter::kIsRate);
}

// `threads` 0 uses the whole thread pool.
void run_grade(benchmark::State &state, RenderParams (*params)(), int threads) {
  std::optional<tbb::global_control> limit;
  if (threads > 0) limit.emplace(tbb::global_control::max_allowed_parallelism, threads);
  vornel::gpu::Device device;
  vornel::gpu::Queue queue;
  vornel::grade::GradeRenderer renderer(device);
  renderer.set_linear_image(device, queue, kWidth, kHeight, source_bytes());
  const RenderParams p = params();
  render(renderer, queue, p);
  for (auto _ : state) render(renderer, queue, p);
  count_pixels(state);
}

void grade(benchmark::State &state, RenderParams (*params)()) { run_grade(state, params, 0); }

// One worker: the throughput of one core, which the pool multiplies when the
// machine's cores are free.
void grade_one_thread(benchmark::State &state, RenderParams (*params)()) { run_grade(state, params, 1); }

void first_grade(benchmark::State &state) {
  vornel::gpu::Device device;
  vornel::gpu::Queue queue;
  vornel::grade::GradeRenderer renderer(device);
  const std::vector<std::byte> source = source_bytes();
  const RenderParams p = digicam();
  for (auto _ : state) {
    state.PauseTiming();
    renderer.set_linear_image(device, queue, kWidth, kHeight, source);
    state.ResumeTiming();
    render(renderer, queue, p);
  }
  count_pixels(state);
}

BENCHMARK_CAPTURE(grade, neutral, neutral)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK_CAPTURE(grade, digicam, digicam)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK_CAPTURE(grade, every_stage, every_stage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK_CAPTURE(grade_one_thread, neutral, neutral)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(4.0);
BENCHMARK_CAPTURE(grade_one_thread, digicam, digicam)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(4.0);
BENCHMARK(first_grade)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
