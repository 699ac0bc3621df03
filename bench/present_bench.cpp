// Presenting a 24-megapixel JPEG into a 2560 × 1600 surface through the C
// interface: a pan (viewport-only redraw of the last graded frame, which
// grades nothing) and a full present after a recipe change.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/color_profile.h"
#include "core/export_encode.h"
#include "support/test_surface.h"
#include "vornel_ffi.h"

namespace {

using namespace vornel;

constexpr std::uint32_t kWidth = 6000;
constexpr std::uint32_t kHeight = 4000;
constexpr std::uint32_t kViewWidth = 2560;
constexpr std::uint32_t kViewHeight = 1600;

std::filesystem::path make_jpeg_file() {
  RgbF32Image image = RgbF32Image::blank(kWidth, kHeight);
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    float* row = image.row(y);
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      row[x * 3] = static_cast<float>(x) / kWidth;
      row[x * 3 + 1] = static_cast<float>(y) / kHeight;
      row[x * 3 + 2] = 0.4f;
    }
  }
  const auto bytes = encode_with_options(image, {color::ColorProfile::srgb(), ExportFormat::jpeg(92)}).value();
  const auto path = std::filesystem::temp_directory_path() / "vornel-present-bench-24mp.jpg";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return path;
}

std::string call(char* answer) {
  std::string text = answer ? answer : "<NULL>";
  vornel_free_string(answer);
  return text;
}

// One session with the photo open and a surface of the view's size attached.
struct Stage {
  VornelSession* session = vornel_session_create();
  test::TestSurface surface;

  Stage() {
    static const std::filesystem::path file = make_jpeg_file();
    call(vornel_session_open(session, (R"({"path":")" + file.string() + "\"}").c_str()));
    call(vornel_session_attach_surface(session, surface.layer(),
                                       (R"({"width":)" + std::to_string(kViewWidth) + R"(,"height":)" +
                                        std::to_string(kViewHeight) + "}")
                                           .c_str()));
  }
  ~Stage() { vornel_session_free(session); }

  bool present(const std::string& members) {
    const std::string answer =
        call(vornel_session_present(session, (R"({"photoId":"ffi-1","width":0,"height":0,)" + members + "}").c_str()));
    return answer.rfind(R"({"ok":{"presented":true)", 0) == 0;
  }
};

void BM_PresentViewportPan(benchmark::State& state) {
  Stage stage;
  if (!stage.present(R"("recipe":{"exposure":0.3})")) return state.SkipWithError("first present failed");
  int step = 0;
  for (auto _ : state) {
    const std::string pan = R"("scale":0.5,"panX":)" + std::to_string(step++ % 64) + R"(,"panY":-12)";
    if (!stage.present(pan)) return state.SkipWithError("viewport present failed");
  }
  state.counters["MP/s"] =
      benchmark::Counter(kViewWidth * kViewHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PresentViewportPan)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_PresentAfterRecipeChange(benchmark::State& state) {
  Stage stage;
  if (!stage.present(R"("recipe":{"exposure":0.3})")) return state.SkipWithError("first present failed");
  int step = 0;
  for (auto _ : state) {
    const std::string recipe = R"("recipe":{"exposure":)" + std::to_string(0.01 * (step++ % 50)) + "}";
    if (!stage.present(recipe)) return state.SkipWithError("full present failed");
  }
  state.counters["MP/s"] = benchmark::Counter(kWidth * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PresentAfterRecipeChange)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace
