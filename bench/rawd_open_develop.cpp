// Open + Develop of a 24-megapixel synthetic DNG through the real decoder
// process: the file crosses the pipe, LibRaw decodes and demosaics it, and
// the 144 MB frame comes back. The decoder is found beside this program.

#include <benchmark/benchmark.h>

#include <cstdio>

#include "core/rawd.h"
#include "support/synthetic_dng.h"

namespace {

using namespace vornel;

constexpr std::uint32_t kWidth = 6000;
constexpr std::uint32_t kHeight = 4000;

const std::vector<std::uint8_t> &test_file() {
  static const std::vector<std::uint8_t> bytes = [] {
    test::SyntheticDngOptions options;
    options.width = kWidth;
    options.height = kHeight;
    // Smooth ramps with fine detail give the demosaic real edges to weigh.
    options.scene = [](std::uint32_t x, std::uint32_t y) {
      auto detail = static_cast<std::uint16_t>(((x / 3) ^ (y / 5)) & 0xff);
      return std::array<std::uint16_t, 3>{static_cast<std::uint16_t>(x * 2 + detail),
                                          static_cast<std::uint16_t>(y * 3 + detail),
                                          static_cast<std::uint16_t>((x + y) + detail)};
    };
    auto dng = test::make_synthetic_dng(options).bytes;
    // Kept for timing other tools on the very same file.
    test::write_file("/tmp/vornel-bench-24mp.dng", dng);
    return dng;
  }();
  return bytes;
}

void BM_RawdOpenDevelop24MP(benchmark::State &state) {
  const auto &file = test_file();
  rawd::DecoderClient client;
  for (auto _ : state) {
    auto opened = client.open(file);
    if (!opened.has_value()) {
      state.SkipWithError(opened.error().display().c_str());
      return;
    }
    auto frame = client.develop(opened.value().handle, std::nullopt);
    if (!frame.has_value()) {
      state.SkipWithError(frame.error().display().c_str());
      return;
    }
    benchmark::DoNotOptimize(frame.value().pixels.data());
    client.close(opened.value().handle);
  }
  state.counters["MP/s"] = benchmark::Counter(kWidth * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RawdOpenDevelop24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);

}  // namespace
