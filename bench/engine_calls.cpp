// The engine's session calls as the application makes them, through the C
// interface: opening a 24-megapixel JPEG, rendering it for the canvas (steady
// and first after the open), reading it back at 2400 pixels, exporting it at
// full size, its histogram followed by a full present, the pixel sample and
// the white-balance pick under the pointer; opening and exporting a
// 24-megapixel DNG.

#include <benchmark/benchmark.h>

#include <string>

#include "photo_fixtures.h"
#include "support/test_surface.h"

namespace {

using namespace vornel::bench;

// A session with the JPEG opened as "ffi-1" and rendered once, so that the
// steady figures leave out the first render's upload and sampling (timed on
// their own in BM_Render24MPAtMaxEdge1800FirstAfterOpen).
struct OpenedSession {
  VornelSession *session = vornel_session_create();
  OpenedSession() {
    call(vornel_session_open(session, ("{\"path\":\"" + jpeg_path() + "\"}").c_str()));
    call(vornel_session_render(session, R"({"photoId":"ffi-1","maxEdge":1800})"));
  }
  ~OpenedSession() { vornel_session_free(session); }
};

// A new slider value each time, as dragging does.
std::string dragged_recipe(int step) {
  return R"("recipe":{"exposure":)" + std::to_string(0.01 * (step % 50)) + R"(,"contrast":0.2})";
}

void BM_OpenJpeg24MP(benchmark::State &state) {
  VornelSession *session = vornel_session_create();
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

void BM_Render24MPAtMaxEdge1800(benchmark::State &state) {
  OpenedSession opened;
  int step = 0;
  for (auto _ : state) {
    const std::string request = R"({"photoId":"ffi-1","maxEdge":1800,)" + dragged_recipe(++step) + "}";
    call(vornel_session_render(opened.session, request.c_str()));
  }
  state.counters["MP/s"] = benchmark::Counter(kMegapixels, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Render24MPAtMaxEdge1800)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// The first render of a photo just opened: its source is uploaded and sampled.
void BM_Render24MPAtMaxEdge1800FirstAfterOpen(benchmark::State &state) {
  VornelSession *session = vornel_session_create();
  const std::string open = "{\"path\":\"" + jpeg_path() + "\"}";
  std::uint64_t opened = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string id = "ffi-" + std::to_string(++opened);
    call(vornel_session_open(session, open.c_str()));
    state.ResumeTiming();
    call(vornel_session_render(session, (R"({"photoId":")" + id + R"(","maxEdge":1800})").c_str()));
    state.PauseTiming();
    call(vornel_session_close_photo(session, (R"({"photoId":")" + id + "\"}").c_str()));
    state.ResumeTiming();
  }
  vornel_session_free(session);
  state.counters["MP/s"] = benchmark::Counter(kMegapixels, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Render24MPAtMaxEdge1800FirstAfterOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// The RGBA read-back the application uses for comparisons, at a 2400-pixel long edge.
void BM_ReadBack24MPAt2400(benchmark::State &state) {
  OpenedSession opened;
  int step = 0;
  for (auto _ : state) {
    std::uint8_t *pixels = nullptr;
    std::size_t length = 0;
    const std::string request = R"({"photoId":"ffi-1","maxEdge":2400,)" + dragged_recipe(++step) + "}";
    call(vornel_session_render_rgba(opened.session, request.c_str(), &pixels, &length));
    vornel_free_bytes(pixels, length);
  }
  state.counters["MP/s"] = benchmark::Counter(kMegapixels, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReadBack24MPAt2400)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// The same of a cropped photo, which the application renders by read-back.
void BM_ReadBack24MPCroppedAt2400(benchmark::State &state) {
  OpenedSession opened;
  int step = 0;
  for (auto _ : state) {
    std::uint8_t *pixels = nullptr;
    std::size_t length = 0;
    const std::string request =
        R"({"photoId":"ffi-1","maxEdge":2400,"crop":{"x":0.1,"y":0.1,"w":0.8,"h":0.8,"angle":0},)" +
        dragged_recipe(++step) + "}";
    call(vornel_session_render_rgba(opened.session, request.c_str(), &pixels, &length));
    vornel_free_bytes(pixels, length);
  }
  state.counters["MP/s"] = benchmark::Counter(kMegapixels, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReadBack24MPCroppedAt2400)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void export_as(benchmark::State &state, const char *file, const char *format) {
  OpenedSession opened;
  const std::string request = std::string(R"({"photoId":"ffi-1","path":")") + (bench_dir() / file).string() +
                              R"(","format":")" + format + "\"," + kRecipe + "}";
  for (auto _ : state) call(vornel_session_export(opened.session, request.c_str()));
  state.counters["MP/s"] = benchmark::Counter(kMegapixels, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Export24MPJpeg(benchmark::State &state) { export_as(state, "out.jpg", "jpg"); }
BENCHMARK(BM_Export24MPJpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_Export24MPTiff16(benchmark::State &state) { export_as(state, "out.tif", "tiff"); }
BENCHMARK(BM_Export24MPTiff16)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_Histogram24MP(benchmark::State &state) {
  OpenedSession opened;
  const std::string request = std::string(R"({"photoId":"ffi-1",)") + kRecipe + "}";
  for (auto _ : state) call(vornel_session_histogram(opened.session, request.c_str()));
  // The histogram renders from the 1600-pixel preview at a 900-pixel long edge.
  state.counters["MP/s"] = benchmark::Counter(kMegapixels, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Histogram24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// After every render the application asks for a histogram (reduced source),
// then presents the full-size photo again: only the present is timed.
void BM_PresentAfterHistogram24MP(benchmark::State &state) {
  OpenedSession opened;
  vornel::test::TestSurface surface;
  call(vornel_session_attach_surface(opened.session, surface.layer(), R"({"width":2560,"height":1600})"));
  int step = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string recipe = dragged_recipe(++step);
    call(vornel_session_histogram(opened.session, (R"({"photoId":"ffi-1",)" + recipe + "}").c_str()));
    state.ResumeTiming();
    call(
        vornel_session_present(opened.session, (R"({"photoId":"ffi-1","width":0,"height":0,)" + recipe + "}").c_str()));
  }
  state.counters["MP/s"] = benchmark::Counter(kMegapixels, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PresentAfterHistogram24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// The loupe's sample and the white-balance preview under the pointer: one
// call each, carrying the whole edit, on an unchanged document.
void sample_at_pointer(benchmark::State &state, char *(*sample)(VornelSession *, const char *)) {
  OpenedSession opened;
  int step = 0;
  for (auto _ : state) {
    const double x = 0.1 + 0.8 * ((++step % 17) / 17.0);
    const std::string request = R"({"photoId":"ffi-1","x":)" + std::to_string(x) + R"(,"y":0.5,)" + kRecipe + "}";
    call(sample(opened.session, request.c_str()));
  }
}

void BM_SamplePixel24MP(benchmark::State &state) { sample_at_pointer(state, vornel_session_sample_pixel); }
BENCHMARK(BM_SamplePixel24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_PickWhiteBalance24MP(benchmark::State &state) { sample_at_pointer(state, vornel_session_pick_white_balance); }
BENCHMARK(BM_PickWhiteBalance24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// A 24 MP DNG opened from a file and exported at full size as a JPEG.
void BM_OpenAndExportDng24MPJpeg(benchmark::State &state) {
  const std::string open = "{\"path\":\"" + dng_path() + "\"}";
  const std::string out = (bench_dir() / "dng.jpg").string();
  for (auto _ : state) {
    VornelSession *session = vornel_session_create();
    call(vornel_session_open(session, open.c_str()));
    call(vornel_session_export(session, (R"({"photoId":"ffi-1","path":")" + out + "\"," + kRecipe + "}").c_str()));
    vornel_session_free(session);
  }
  state.counters["MP/s"] = benchmark::Counter(kMegapixels, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_OpenAndExportDng24MPJpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

}  // namespace
