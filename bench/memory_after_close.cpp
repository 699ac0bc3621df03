// Resident memory after a long stretch of browsing: one session, several
// threads each opening a photo, rendering it small and at full size,
// exporting it and closing it, round after round, over JPEGs of three sizes
// and a DNG. Once every photo is closed the process should be back near
// where it started, not at the peak of the busiest moment.
//
// Counters: "start MB" is resident memory before the first photo, "peak MB"
// the highest seen after a round, "after MB" resident memory once every
// photo is closed, and "kept MB" the difference between after and start.
// Arguments: threads, rounds per thread.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "photo_fixtures.h"

namespace {

using namespace vornel::bench;

double resident_mb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A JPEG of the given size, made once in the benchmark's folder.
std::string jpeg_of(std::uint32_t width, std::uint32_t height) {
  vornel::RgbF32Image image = vornel::RgbF32Image::blank(width, height);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      float *p = image.row(y) + 3 * x;
      p[0] = static_cast<float>(x) / static_cast<float>(width);
      p[1] = static_cast<float>(y) / static_cast<float>(height);
      p[2] = static_cast<float>((x ^ y) & 0xff) / 255.0f;
    }
  auto bytes = encode_with_options(image, {vornel::color::ColorProfile::srgb(), vornel::ExportFormat::jpeg(90)});
  if (!bytes) throw std::runtime_error("fixture JPEG failed");
  const auto file = bench_dir() / ("photo-" + std::to_string(width) + "x" + std::to_string(height) + ".jpg");
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char *>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
  return file.string();
}

const std::vector<std::string> &photos() {
  static const std::vector<std::string> paths = {jpeg_path(), jpeg_of(4000, 3000), jpeg_of(2600, 1900), dng_path()};
  return paths;
}

// One photo's visit: open, a small and a full-size render, an export, close.
void browse(VornelSession *session, const std::string &photo, const std::string &export_path) {
  const auto opened =
      nlohmann::json::parse(call(vornel_session_open(session, ("{\"path\":\"" + photo + "\"}").c_str())));
  const std::string id = opened["ok"]["id"];
  const std::string edit = R"({"photoId":")" + id + "\"," + kRecipe;
  call(vornel_session_render(session, (edit + R"(,"maxEdge":1800})").c_str()));
  call(vornel_session_render(session, (edit + R"(,"maxEdge":0})").c_str()));
  call(vornel_session_export(session, (edit + R"(,"path":")" + export_path + "\"}").c_str()));
  call(vornel_session_close_photo(session, (R"({"photoId":")" + id + "\"}").c_str()));
}

void BM_MemoryAfterClosingPhotos(benchmark::State &state) {
  const int threads = static_cast<int>(state.range(0));
  const int rounds = static_cast<int>(state.range(1));
  photos();  // made before the start is measured
  double start = 0, peak = 0, after = 0;
  for (auto _ : state) {
    VornelSession *session = vornel_session_create();
    start = resident_mb();
    std::atomic<double> highest = start;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
      workers.emplace_back([&, t] {
        const std::string out = (bench_dir() / ("out-" + std::to_string(t) + ".jpg")).string();
        for (int round = 0; round < rounds; ++round) {
          browse(session, photos()[static_cast<std::size_t>(t + round) % photos().size()], out);
          double seen = highest.load();
          const double now = resident_mb();
          while (now > seen && !highest.compare_exchange_weak(seen, now)) {
          }
        }
      });
    for (std::thread &worker : workers) worker.join();
    after = resident_mb();
    peak = highest.load();
    vornel_session_free(session);
  }
  state.counters["start MB"] = start;
  state.counters["peak MB"] = peak;
  state.counters["after MB"] = after;
  state.counters["kept MB"] = after - start;
}
BENCHMARK(BM_MemoryAfterClosingPhotos)->Args({8, 6})->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
