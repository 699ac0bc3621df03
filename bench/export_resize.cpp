// Reducing a 24-megapixel float image (6000 × 4000) to an 1800-pixel long
// edge with the separable Lanczos-3 filter, as every export and render does.

#include <benchmark/benchmark.h>

#include "core/export_resize.h"

namespace {

using namespace vornel;

constexpr std::uint32_t kWidth = 6000;
constexpr std::uint32_t kHeight = 4000;

void BM_ResizeLanczos24MPTo1800(benchmark::State &state) {
  RgbF32Image image = RgbF32Image::blank(kWidth, kHeight);
  for (std::size_t i = 0; i < image.rgb.size(); ++i)
    image.rgb[i] = static_cast<float>((i * 2654435761u) >> 24) / 255.0f;
  for (auto _ : state) {
    RgbF32Image out = resize_to_long_edge(image, 1800);
    benchmark::DoNotOptimize(out.rgb.data());
  }
  state.counters["MP/s"] = benchmark::Counter(kWidth * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ResizeLanczos24MPTo1800)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

}  // namespace
