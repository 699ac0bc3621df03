// The render graph on a 24 MP source: (a) a full graph run as a render of an
// open photo makes it every frame (finish state, two masks and the global
// parameters installed, then the base grade, two mask grades and blends, and
// the finish); (b) a present of the already graded plane into a 2560 x 1600
// surface, as a viewport change while panning or zooming draws it; (c) a
// render of the grade alone (also steady, alone and with a 64³ creative LUT)
// and (d) the same with one brush mask of a long
// hand-drawn stroke (8000 points): once as renders after slider changes make
// it (the coverage painted once and kept), once with the stroke changing
// before every render, as while painting (the coverage painted every render).

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/edit_curves.h"
#include "core/presets.h"
#include "core/recipe.h"
#include "core/renderer.h"
#include "core/viewport.h"
#include "gpu/device.h"

namespace {

using namespace vornel;

constexpr std::uint32_t kWidth = 6000;
constexpr std::uint32_t kHeight = 4000;
constexpr std::uint32_t kSurfaceWidth = 2560;
constexpr std::uint32_t kSurfaceHeight = 1600;

LoadedImage photo() {
  LoadedImage image;
  image.width = kWidth;
  image.height = kHeight;
  image.rgba.resize(std::size_t{kWidth} * kHeight * 4);
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      std::uint8_t *p = image.rgba.data() + (std::size_t{y} * kWidth + x) * 4;
      p[0] = static_cast<std::uint8_t>(x * 255 / kWidth);
      p[1] = static_cast<std::uint8_t>(y * 255 / kHeight);
      p[2] = static_cast<std::uint8_t>((x ^ y) & 0xFF);
      p[3] = 255;
    }
  }
  return image;
}

Recipe look() { return presets::preset_by_name("Digicam")->preset.global; }

std::vector<renderer::MaskInput> two_masks(const Recipe &global) {
  edit::LocalMask radial;
  radial.radial = {0.4f, 0.5f, 0.3f, 0.4f, 15, 0.6f};
  radial.delta = {{"exposure", 0.4f}};
  edit::LocalMask linear;
  linear.kind = edit::MaskKind::Linear;
  linear.linear = {0.5f, 0, 0.5f, 0.4f};
  linear.delta = {{"exposure", -0.3f}, {"saturation", 0.2f}};
  std::vector<renderer::MaskInput> masks;
  for (const edit::LocalMask &mask : {radial, linear}) {
    masks.push_back(
        {recipe_to_render_params(edit::recipe_with_mask_delta(global, mask)), masks::mask_uniform(mask), std::nullopt});
  }
  return masks;
}

edit::CreativeLut warm_lut(std::uint32_t n = 33) {
  edit::CreativeLut lut{std::nullopt, n, std::vector<std::uint8_t>(std::size_t{n} * n * n * 4), 0.8f};
  for (std::uint32_t g = 0; g < n; ++g)
    for (std::uint32_t b = 0; b < n; ++b)
      for (std::uint32_t r = 0; r < n; ++r) {
        std::uint8_t *t = lut.data.data() + (std::size_t{g} * n * n + b * n + r) * 4;
        t[0] = static_cast<std::uint8_t>(std::min(255u, r * 255 / (n - 1) + 10));
        t[1] = static_cast<std::uint8_t>(g * 255 / (n - 1));
        t[2] = static_cast<std::uint8_t>(b * 235 / (n - 1));
        t[3] = 255;
      }
  return lut;
}

void full_graph(benchmark::State &state) {
  gpu::Device device;
  gpu::Queue queue;
  renderer::ImageRenderer r(device, queue, renderer::SurfaceFormat::Bgra8UnormSrgb);
  if (!r.set_image(device, queue, photo()).has_value()) return state.SkipWithError("the photo did not install");
  const Recipe global = look();
  const RenderParams params = recipe_to_render_params(global);
  const std::vector<renderer::MaskInput> masks = two_masks(global);
  edit::Curves curves;
  curves.rgb = {{0, 0.05f}, {0.5f, 0.55f}, {1, 0.95f}};
  const edit::CurveTable table = edit::build_curve_lut(curves);
  const edit::CreativeLut lut = warm_lut();
  const std::vector<edit::SpotHeal> spots = {{0.2f, 0.3f, 0.25f, 0.35f, 0.02f, 0.5f},
                                             {0.7f, 0.6f, 0.65f, 0.6f, 0.03f, 0.3f}};
  for (auto _ : state) {
    r.set_curve_lut(device, queue, table);
    r.set_creative_lut(device, queue, lut);
    r.set_spots(device, queue, spots);
    r.set_masks(device, queue, masks);
    r.set_render_params(queue, params);
    r.submit_graph(device, queue);
  }
  state.counters["MP/s"] = benchmark::Counter(static_cast<double>(kWidth) * kHeight * 1e-6 * state.iterations(),
                                              benchmark::Counter::kIsRate);
}

void present_graded(benchmark::State &state) {
  gpu::Device device;
  gpu::Queue queue;
  renderer::ImageRenderer r(device, queue, renderer::SurfaceFormat::Bgra8UnormSrgb);
  if (!r.set_image(device, queue, photo()).has_value()) return state.SkipWithError("the photo did not install");
  r.set_render_params(queue, recipe_to_render_params(look()));
  r.submit_graph(device, queue);
  std::vector<std::byte> surface(std::size_t{kSurfaceWidth} * kSurfaceHeight * 4);
  const renderer::SurfaceTexture target{surface.data(), kSurfaceWidth, kSurfaceHeight, std::size_t{kSurfaceWidth} * 4,
                                        renderer::SurfaceFormat::Bgra8UnormSrgb};
  viewport::Viewport placement = viewport::Viewport::fit(kWidth, kHeight, kSurfaceWidth, kSurfaceHeight, 0);
  for (auto _ : state) {
    placement.pan_x = placement.pan_x > 10 ? 0 : placement.pan_x + 1;
    gpu::CommandEncoder encoder("vornel-metal");
    renderer::RenderPass pass(encoder, "vornel-viewport-present", target, renderer::LoadOp::Clear);
    r.render(queue, pass, kSurfaceWidth, kSurfaceHeight, placement);
    queue.submit(std::move(encoder).finish());
  }
  state.counters["MP/s"] = benchmark::Counter(
      static_cast<double>(kSurfaceWidth) * kSurfaceHeight * 1e-6 * state.iterations(), benchmark::Counter::kIsRate);
}

// A wandering stroke of `points` points across the frame, as a hand draws.
edit::BrushMask long_stroke(std::size_t points) {
  edit::BrushStroke stroke;
  stroke.size = 0.05f;
  for (std::size_t i = 0; i < points; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(points);
    stroke.pts.push_back(0.5f + 0.4f * std::sin(6.2831853f * 3 * t) * (1 - 0.5f * t));
    stroke.pts.push_back(0.5f + 0.4f * std::cos(6.2831853f * 2 * t));
  }
  return edit::BrushMask{{stroke}};
}

double process_cpu_ms() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval &t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
  };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Renders with each of `mask_sets` in turn. The first render, which builds
// the source's planes and the masks' scratch, is left out.
void render_with_masks(benchmark::State &state, const std::vector<std::vector<renderer::MaskInput>> &mask_sets) {
  gpu::Device device;
  gpu::Queue queue;
  renderer::ImageRenderer r(device, queue, renderer::SurfaceFormat::Bgra8UnormSrgb);
  if (!r.set_image(device, queue, photo()).has_value()) return state.SkipWithError("the photo did not install");
  const RenderParams params = recipe_to_render_params(look());
  std::size_t turn = 0;
  const auto render = [&] {
    r.set_masks(device, queue, mask_sets[turn++ % mask_sets.size()]);
    r.set_render_params(queue, params);
    r.submit_graph(device, queue);
  };
  render();
  const double cpu_before = process_cpu_ms();
  for (auto _ : state) render();
  state.counters["MP/s"] = benchmark::Counter(static_cast<double>(kWidth) * kHeight * 1e-6 * state.iterations(),
                                              benchmark::Counter::kIsRate);
  state.counters["cpu_ms"] = (process_cpu_ms() - cpu_before) / static_cast<double>(state.iterations());
}

void render_without_mask(benchmark::State &state) { render_with_masks(state, {std::vector<renderer::MaskInput>{}}); }

// Steady renders of the grade alone, or with a 64³ creative LUT installed
// anew before every render as every request carries it; the first render,
// which builds the source's planes, is left out.
void render_steady(benchmark::State &state, bool with_lut) {
  gpu::Device device;
  gpu::Queue queue;
  renderer::ImageRenderer r(device, queue, renderer::SurfaceFormat::Bgra8UnormSrgb);
  if (!r.set_image(device, queue, photo()).has_value()) return state.SkipWithError("the photo did not install");
  const RenderParams params = recipe_to_render_params(look());
  const edit::CreativeLut lut = warm_lut(64);
  const auto render = [&] {
    if (with_lut) r.set_creative_lut(device, queue, lut);
    r.set_render_params(queue, params);
    r.submit_graph(device, queue);
  };
  render();
  const double cpu_before = process_cpu_ms();
  for (auto _ : state) render();
  state.counters["MP/s"] = benchmark::Counter(static_cast<double>(kWidth) * kHeight * 1e-6 * state.iterations(),
                                              benchmark::Counter::kIsRate);
  // The work of all threads, which a loaded machine stretches less than the
  // wall time.
  state.counters["cpu_ms"] = (process_cpu_ms() - cpu_before) / static_cast<double>(state.iterations());
}

std::vector<renderer::MaskInput> brush_of(std::size_t points) {
  edit::LocalMask brush;
  brush.kind = edit::MaskKind::Brush;
  brush.brush = long_stroke(points);
  brush.delta = {{"exposure", 0.5f}};
  return {
      {recipe_to_render_params(edit::recipe_with_mask_delta(look(), brush)), masks::mask_uniform(brush), brush.brush}};
}

void render_with_8000_point_brush(benchmark::State &state) { render_with_masks(state, {brush_of(8000)}); }

void render_with_8000_point_brush_repainted(benchmark::State &state) {
  render_with_masks(state, {brush_of(8000), brush_of(8001)});
}

BENCHMARK(full_graph)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(present_graded)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(render_without_mask)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK_CAPTURE(render_steady, grade, false)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK_CAPTURE(render_steady, with_lut64, true)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(render_with_8000_point_brush)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(render_with_8000_point_brush_repainted)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
