// The engine's session calls as the application makes them, through the C
// interface: opening a 24-megapixel JPEG, rendering it for the canvas,
// exporting it at full size and its histogram; opening and exporting a
// 24-megapixel DNG.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "core/export_encode.h"
#include "support/synthetic_dng.h"
#include "vornel_ffi.h"

namespace {

using namespace vornel;

constexpr std::uint32_t kWidth = 6000;
constexpr std::uint32_t kHeight = 4000;
constexpr double kMegapixels = kWidth * kHeight / 1e6;

std::filesystem::path bench_dir() {
  auto dir = std::filesystem::temp_directory_path() / ("vornel-bench-calls-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

// A photo-like 24 MP JPEG: smooth gradients with some texture.
const std::string& jpeg_path() {
  static const std::string path = [] {
    RgbF32Image image = RgbF32Image::blank(kWidth, kHeight);
    for (std::uint32_t y = 0; y < kHeight; ++y)
      for (std::uint32_t x = 0; x < kWidth; ++x) {
        float* p = image.row(y) + 3 * x;
        const float texture = static_cast<float>(((x * 2654435761u) ^ (y * 40503u)) >> 28) / 64.0f;
        p[0] = static_cast<float>(x) / kWidth * 0.8f + texture;
        p[1] = static_cast<float>(y) / kHeight * 0.7f + texture;
        p[2] = 0.3f + texture;
      }
    auto bytes = encode_with_options(image, {color::ColorProfile::srgb(), ExportFormat::jpeg(92)});
    if (!bytes) throw std::runtime_error("fixture JPEG failed");
    const auto file = bench_dir() / "photo.jpg";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()),
                                                 static_cast<std::streamsize>(bytes->size()));
    return file.string();
  }();
  return path;
}

std::string call(char* answer) {
  std::string text = answer ? answer : "";
  vornel_free_string(answer);
  if (text.rfind("{\"ok\":", 0) != 0) throw std::runtime_error(text);
  return text;
}

// A session with the JPEG opened as "ffi-1".
struct OpenedSession {
  VornelSession* session = vornel_session_create();
  OpenedSession() { call(vornel_session_open(session, ("{\"path\":\"" + jpeg_path() + "\"}").c_str())); }
  ~OpenedSession() { vornel_session_free(session); }
};

const char* kRecipe = R"("recipe":{"exposure":0.3,"contrast":0.2,"saturation":0.1,"temperature":0.1})";

void BM_OpenJpeg24MP(benchmark::State& state) {
  VornelSession* session = vornel_session_create();
  const std::string request = "{\"path\":\"" + jpeg_path() + "\"}";
  std::uint64_t opened = 0;
  for (auto _ : state) {
    call(vornel_session_open(session, request.c_str()));
    state.PauseTiming();
    call(vornel_session_close_photo(session, ("{\"photoId\":\"ffi-" + std::to_string(++opened) + "\"}").c_str()));
    state.ResumeTiming();
  }
  vornel_session_free(session);
  state.counters["MP/s"] = benchmark::Counter(kMegapixels, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_OpenJpeg24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_Render24MPAtMaxEdge1800(benchmark::State& state) {
  OpenedSession opened;
  float exposure = 0;
  for (auto _ : state) {
    // A new slider value each time, as dragging does.
    exposure = exposure > 0.5f ? 0.0f : exposure + 0.01f;
    const std::string request = R"({"photoId":"ffi-1","maxEdge":1800,"recipe":{"exposure":)" +
                                std::to_string(exposure) + R"(,"contrast":0.2}})";
    call(vornel_session_render(opened.session, request.c_str()));
  }
  state.counters["MP/s"] = benchmark::Counter(kMegapixels, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Render24MPAtMaxEdge1800)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void export_as(benchmark::State& state, const char* file, const char* format) {
  OpenedSession opened;
  const std::string request = std::string(R"({"photoId":"ffi-1","path":")") + (bench_dir() / file).string() +
                              R"(","format":")" + format + "\"," + kRecipe + "}";
  for (auto _ : state) call(vornel_session_export(opened.session, request.c_str()));
  state.counters["MP/s"] = benchmark::Counter(kMegapixels, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Export24MPJpeg(benchmark::State& state) { export_as(state, "out.jpg", "jpg"); }
BENCHMARK(BM_Export24MPJpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_Export24MPTiff16(benchmark::State& state) { export_as(state, "out.tif", "tiff"); }
BENCHMARK(BM_Export24MPTiff16)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_Histogram24MP(benchmark::State& state) {
  OpenedSession opened;
  const std::string request = std::string(R"({"photoId":"ffi-1",)") + kRecipe + "}";
  for (auto _ : state) call(vornel_session_histogram(opened.session, request.c_str()));
  // The histogram renders from the 1600-pixel preview at a 900-pixel long edge.
  state.counters["MP/s"] = benchmark::Counter(kMegapixels, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Histogram24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// A 24 MP DNG opened from a file and exported at full size as a JPEG: the
// open develops once for its white balance, the export develops again.
const std::string& dng_path() {
  static const std::string path = [] {
    test::SyntheticDngOptions options;
    options.width = kWidth;
    options.height = kHeight;
    options.scene = [](std::uint32_t x, std::uint32_t y) {
      auto detail = static_cast<std::uint16_t>(((x / 3) ^ (y / 5)) & 0xff);
      return std::array<std::uint16_t, 3>{static_cast<std::uint16_t>(x * 2 + detail),
                                          static_cast<std::uint16_t>(y * 3 + detail),
                                          static_cast<std::uint16_t>((x + y) + detail)};
    };
    const auto file = bench_dir() / "photo.dng";
    test::write_file(file.string(), test::make_synthetic_dng(options).bytes);
    return file.string();
  }();
  return path;
}

void BM_OpenAndExportDng24MPJpeg(benchmark::State& state) {
  const std::string open = "{\"path\":\"" + dng_path() + "\"}";
  const std::string out = (bench_dir() / "dng.jpg").string();
  for (auto _ : state) {
    VornelSession* session = vornel_session_create();
    call(vornel_session_open(session, open.c_str()));
    call(vornel_session_export(session, (R"({"photoId":"ffi-1","path":")" + out + "\"," + kRecipe + "}").c_str()));
    vornel_session_free(session);
  }
  state.counters["MP/s"] = benchmark::Counter(kMegapixels, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_OpenAndExportDng24MPJpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

}  // namespace
