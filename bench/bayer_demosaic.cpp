// The decoder's own Bayer demosaic alone, in process: a 24-megapixel mosaic
// with ramps and fine detail, black subtracted and white balance applied as
// it is read, demosaiced into a fresh RGB16 frame (its first touch included,
// as in a develop).

#include <benchmark/benchmark.h>

#include <vector>

#include "bayer_demosaic.h"
#include "gpu/image_allocator.h"

namespace {

using namespace vornel;

constexpr std::uint32_t kWidth = 6000;
constexpr std::uint32_t kHeight = 4000;
constexpr std::uint16_t kBlack = 256;

const std::vector<std::uint16_t> &mosaic_samples() {
  static const std::vector<std::uint16_t> samples = [] {
    std::vector<std::uint16_t> values(std::size_t{kWidth} * kHeight);
    for (std::uint32_t y = 0; y < kHeight; ++y)
      for (std::uint32_t x = 0; x < kWidth; ++x) {
        const auto detail = static_cast<std::uint16_t>(((x / 3) ^ (y / 5)) & 0xff);
        const std::uint16_t channel[3] = {static_cast<std::uint16_t>(x * 2 + detail),
                                          static_cast<std::uint16_t>(y * 3 + detail),
                                          static_cast<std::uint16_t>(x + y + detail)};
        const int colour = (y & 1) == 0 ? ((x & 1) == 0 ? 0 : 1) : ((x & 1) == 0 ? 1 : 2);
        values[std::size_t{y} * kWidth + x] = static_cast<std::uint16_t>(kBlack + channel[colour]);
      }
    return values;
  }();
  return samples;
}

void BM_BayerDemosaic24MP(benchmark::State &state) {
  rawd::BayerMosaic mosaic;
  mosaic.samples = mosaic_samples().data();
  mosaic.row_stride = kWidth;
  mosaic.width = kWidth;
  mosaic.height = kHeight;
  mosaic.colour = {0, 1, 1, 2};
  mosaic.black = {kBlack, kBlack, kBlack, kBlack};
  mosaic.scale = {8.0f, 4.0f, 4.0f, 5.0f};
  const rawd::XyzFromCamera xyz{{{0.43f, 0.38f, 0.19f}, {0.21f, 0.72f, 0.07f}, {0.02f, 0.11f, 0.87f}}};
  for (auto _ : state) {
    ImageBytes frame(std::size_t{kWidth} * kHeight * 6);
    rawd::demosaic_bayer(mosaic, xyz, frame);
    benchmark::DoNotOptimize(frame.data());
  }
  state.counters["MP/s"] = benchmark::Counter(kWidth * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_BayerDemosaic24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

}  // namespace
