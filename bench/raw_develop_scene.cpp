// The CPU half of a RAW development on a 24 MP frame: sample scaling with
// gain-map shading and the colour matrix, lens warp, orientation, highlight
// roll-off and the half-float packing for the grade, with and without a warp.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "core/highlight.h"
#include "core/raw_develop.h"
#include "core/scene_image.h"

namespace {

using namespace vornel;

constexpr std::uint32_t kWidth = 6000;
constexpr std::uint32_t kHeight = 4000;

const rawd::DevelopedFrame &frame() {
  static const rawd::DevelopedFrame f = [] {
    rawd::DevelopedFrame out{kWidth, kHeight, 1.6F, {2.0F, 1.0F, 1.5F}, {}};
    out.pixels.resize(std::size_t{kWidth} * kHeight * 6);
    std::mt19937 random(7);
    for (auto &byte : out.pixels) byte = static_cast<std::uint8_t>(random());
    return out;
  }();
  return f;
}

// A 17 × 17 vignetting map per channel, as camera makers ship them.
const shading::ShadingCorrection &vignetting() {
  static const shading::ShadingCorrection correction = [] {
    shading::GainMap map;
    map.planes = 3;
    map.row_pitch = map.col_pitch = 1;
    map.map_points_v = map.map_points_h = 17;
    map.map_spacing_v = map.map_spacing_h = 1.0 / 16;
    map.map_planes = 3;
    for (int i = 0; i < 17; ++i) {
      for (int j = 0; j < 17; ++j) {
        const float r2 = ((i - 8) * (i - 8) + (j - 8) * (j - 8)) / 128.0F;
        map.gains.insert(map.gains.end(), {1 + 0.4F * r2, 1 + 0.35F * r2, 1 + 0.3F * r2});
      }
    }
    shading::ShadingCorrection c;
    c.maps = {map};
    c.channel_maps = {{{{0, 0}}, {{0, 1}}, {{0, 2}}}};
    c.active_size = {kWidth, kHeight};
    return c;
  }();
  return correction;
}

void BM_DevelopScene(benchmark::State &state) {
  raw::DevelopSettings settings;
  settings.orientation = 5;  // turned 90° clockwise
  settings.colour_matrix = raw::Matrix3{{{1.7F, -0.5F, -0.2F}, {-0.2F, 1.5F, -0.3F}, {0.0F, -0.4F, 1.4F}}};
  settings.shading = &vignetting();
  if (state.range(0) != 0) {
    settings.lens = lens::RadialCorrection{lens::Aspect{1.5}, lens::Poly3{0.02}, 0.5, 0.5, true};
  }
  frame();  // build the inputs before timing
  for (auto _ : state) {
    auto scene = raw::develop_frame(frame(), settings);
    highlight::kSceneRolloff.scene(scene.value().pixels);
    const auto bytes = raw::scene_to_rgba16f_bytes(scene.value());
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["MP/s"] =
      benchmark::Counter(kWidth * double{kHeight} / 1e6 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DevelopScene)->ArgName("warp")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
