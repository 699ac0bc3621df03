// Opening a 24-megapixel JPEG as a grade source: decode to upright sRGB RGBA8
// and convert to the linear half-float texture bytes. The file is made once
// with the engine's own encoder; one run has the sRGB profile (no colour
// transform), the other a Display P3 profile (converted to sRGB).

#include <benchmark/benchmark.h>

#include "core/color_profile.h"
#include "core/export_encode.h"
#include "core/image_decode.h"
#include "core/image_linear_half.h"

namespace {

using namespace vornel;

constexpr std::uint32_t kWidth = 6000;
constexpr std::uint32_t kHeight = 4000;

std::vector<std::uint8_t> make_jpeg(const color::ColorProfile &profile) {
  RgbF32Image image = RgbF32Image::blank(kWidth, kHeight);
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    float *row = image.row(y);
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      // Gradients with fine texture, so the entropy coder has real work.
      const float detail = static_cast<float>(((x / 3) ^ (y / 5)) & 0x1f) / 255.0f;
      row[x * 3] = static_cast<float>(x) / kWidth + detail;
      row[x * 3 + 1] = static_cast<float>(y) / kHeight + detail;
      row[x * 3 + 2] = 0.5f - detail;
    }
  }
  return encode_with_options(image, {profile, ExportFormat::jpeg(92)}).value();
}

void decode_and_convert(benchmark::State &state, const std::vector<std::uint8_t> &file) {
  for (auto _ : state) {
    DecodeResult decoded = decode_ldr_image(file, "jpg");
    if (!decoded) {
      state.SkipWithError(decoded.error().message().c_str());
      return;
    }
    std::vector<std::uint8_t> half = loaded_image_to_linear_rgba16f_bytes(*decoded);
    benchmark::DoNotOptimize(half.data());
  }
  state.counters["MP/s"] = benchmark::Counter(kWidth * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DecodeJpegToHalfSource24MP_Srgb(benchmark::State &state) {
  static const std::vector<std::uint8_t> file = make_jpeg(color::ColorProfile::srgb());
  decode_and_convert(state, file);
}
BENCHMARK(BM_DecodeJpegToHalfSource24MP_Srgb)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_DecodeJpegToHalfSource24MP_DisplayP3(benchmark::State &state) {
  static const std::vector<std::uint8_t> file = make_jpeg(color::ColorProfile::display_p3());
  decode_and_convert(state, file);
}
BENCHMARK(BM_DecodeJpegToHalfSource24MP_DisplayP3)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_LinearHalfOnly24MP(benchmark::State &state) {
  LoadedImage image;
  image.width = kWidth;
  image.height = kHeight;
  image.rgba.assign(std::size_t{kWidth} * kHeight * 4, 0);
  for (std::size_t i = 0; i < image.rgba.size(); ++i) image.rgba[i] = static_cast<std::uint8_t>(i * 7);
  for (auto _ : state) {
    std::vector<std::uint8_t> half = loaded_image_to_linear_rgba16f_bytes(image);
    benchmark::DoNotOptimize(half.data());
  }
  state.counters["MP/s"] = benchmark::Counter(kWidth * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LinearHalfOnly24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

}  // namespace
