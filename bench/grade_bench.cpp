// Throughput of the grade pass on a 24 MP source: (a) a neutral recipe, (b) the
// Digicam look, (c) every stage on (Digicam plus both noise reductions and
// dehaze). Each iteration writes the uniforms and runs the pass, as every
// render of an open photo does; the source's sampling planes are built once.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "core/grade_renderer.h"
#include "core/render_params.h"
#include "gpu/device.h"
#include "gpu/half.h"

namespace {

using vornel::RenderParams;

constexpr std::uint32_t kWidth = 6000;
constexpr std::uint32_t kHeight = 4000;

RenderParams neutral() {
  RenderParams p;
  p.sat_mul = 1;
  p.shadow_hue = 210;
  p.mid_hue = 120;
  p.highlight_hue = 45;
  p.sharpen_radius = 1;
  p.vignette_midpoint = 0.5f;
  p.vignette_feather = 0.5f;
  p.vignette_roundness = 1;
  p.grain_size = 1;
  return p;
}

// The Digicam preset's values mapped to grade units.
RenderParams digicam() {
  RenderParams p;
  p.hsl_hue = {0.6f, -0.57f, -1.56f, 3.9f, 3.12f, -3.12f, 0.78f, -0.78f};
  p.hsl_sat = {0.034f, 0.025f, 0.017f, 0.076f, 0.093f, 0.11f, 0.034f, 0.042f};
  p.hsl_lum = {0.013f, 0.039f, 0.013f, -0.026f, -0.039f, -0.065f, -0.013f, 0.013f};
  p.exposure = 0.0312f;
  p.contrast = 0.06f;
  p.push_pull = 0.1f;
  p.highlights = 0.004f;
  p.shadows = -0.014f;
  p.whites = 0.0175f;
  p.blacks = -0.02f;
  p.tone_highlights = 0.013f;
  p.tone_lights = 0.0104f;
  p.tone_darks = -0.013f;
  p.tone_shadows = -0.0078f;
  p.sat_mul = 1.06f;
  p.vibrance = 0.04f;
  p.cal_red_hue = 4;
  p.cal_red_sat = 0.05f;
  p.cal_green_hue = 8;
  p.cal_green_sat = 0.06f;
  p.cal_blue_hue = -10;
  p.cal_blue_sat = 0.1f;
  p.shadow_hue = 205;
  p.shadow_sat = 0.026f;
  p.shadow_lum = -0.0038f;
  p.mid_hue = 195;
  p.mid_sat = 0.01f;
  p.mid_lum = 0.0026f;
  p.highlight_hue = 42;
  p.highlight_sat = 0.0195f;
  p.highlight_lum = 0.0052f;
  p.global_hue = 210;
  p.global_sat = 0.0039f;
  p.split_balance = -0.052f;
  p.split_blend = 0.273f;
  p.sharpness = 0.42f;
  p.sharpen_radius = 0.75f;
  p.sharpen_masking = 0.078f;
  p.texture_amt = 0.052f;
  p.clarity = 0.05f;
  p.dehaze = -0.01f;
  p.vignette = 0.096f;
  p.vignette_midpoint = 0.58f;
  p.vignette_feather = 0.64f;
  p.vignette_roundness = 0.82f;
  p.grain = 0.0084f;
  p.grain_size = 1.25f;
  p.chroma_noise = 0.0288f;
  p.aberration = 0.0036f;
  p.halation = 0.04f;
  return p;
}

RenderParams every_stage() {
  RenderParams p = digicam();
  p.luminance_nr = 0.5f;
  p.color_nr = 0.5f;
  p.dehaze = 0.3f;
  return p;
}

// A photo-like source: smooth colour gradients with a little noise.
std::vector<std::byte> source_bytes() {
  std::vector<std::byte> bytes(std::size_t{kWidth} * kHeight * 8);
  auto* halves = reinterpret_cast<vornel::HalfBits*>(bytes.data());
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

void grade(benchmark::State& state, RenderParams (*params)()) {
  vornel::gpu::Device device;
  vornel::gpu::Queue queue;
  vornel::grade::GradeRenderer renderer(device);
  renderer.set_linear_image(device, queue, kWidth, kHeight, source_bytes());
  const RenderParams p = params();
  for (auto _ : state) {
    renderer.write_uniforms(queue, p);
    vornel::gpu::CommandEncoder encoder("bench");
    renderer.encode(encoder);
    queue.submit(std::move(encoder).finish());
  }
  state.counters["MP/s"] = benchmark::Counter(static_cast<double>(kWidth) * kHeight * 1e-6 * state.iterations(),
                                              benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(grade, neutral, neutral)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK_CAPTURE(grade, digicam, digicam)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK_CAPTURE(grade, every_stage, every_stage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
