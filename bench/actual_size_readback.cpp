// What a slider change costs at 100 % on a 48-megapixel JPEG, cropped to its
// middle 80 % (drawn by read-back) against the same photo uncropped (drawn
// into the surface), and at fit: a 1920 × 1080 canvas through the edit
// session and the shared engine. Each case runs in a fresh child process
// (this program started again with the case as its argument), so that its
// peak resident memory is its own; the child times single Exposure writes,
// each from the write to the session going idle with its frame.
// Counters: "peak MB", the child's peak; "slider_ms", the median write.

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QImage>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bridge/shared_engine.h"
#include "session/session_library.h"
#include "session/viewport_state.h"
#include "session_fixtures.h"
#include "support/test_surface.h"

namespace {

using namespace vornel;

constexpr const char *kActualSizeCaseFlag = "--vornel-actual-size-case=";
constexpr int kLargeWidth = 8000;
constexpr int kLargeHeight = 6000;
constexpr int kSliderWrites = 6;

struct ActualSizeCase {
  bool cropped;
  bool actual;  // 100 %, else the fit
};

const std::map<std::string, ActualSizeCase> &actualSizeCases() {
  static const std::map<std::string, ActualSizeCase> table = {
      {"uncropped-100", {false, true}},
      {"cropped-100", {true, true}},
      {"uncropped-fit", {false, false}},
      {"cropped-fit", {true, false}},
  };
  return table;
}

// The 48-megapixel photo, made once by the parent.
QString largeJpeg(const QTemporaryDir &folder) {
  QImage image(kLargeWidth, kLargeHeight, QImage::Format_RGB32);
  for (int y = 0; y < kLargeHeight; ++y) {
    auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
    for (int x = 0; x < kLargeWidth; ++x) row[x] = qRgb(x * 255 / kLargeWidth, y * 255 / kLargeHeight, (x ^ y) & 255);
  }
  const QString path = folder.filePath(QStringLiteral("bench-48mp.jpg"));
  image.save(path, "JPEG", 92);
  return path;
}

// The child: opens the photo, frames it, and answers the median milliseconds
// of a slider write, or a negative number when a frame never came.
double medianSliderMs(const QString &path, const ActualSizeCase &framing) {
  bench::application();
  QTemporaryDir folder;
  bench::BenchLibrary library(folder.path());
  test::TestSurface surface;
  std::shared_ptr<void> layer{surface.layer(), [](void *) {}};
  auto engine = std::make_shared<bridge::SharedEngine>();
  session::EditSession session(engine, engine->paramSpecs().value().defaultRecipe);
  session.bind(&library);
  session.updateCanvasSize({1920, 1080});
  session.attachMetalSurface(layer, 1920, 1080);
  bench::runUntil([&] { return session.metalSurfaceAttached(); });
  const bridge::EngineResult<bridge::PhotoMeta> meta = engine->open(path).result();
  if (!meta.ok()) return -1;
  session.beginOpen(path);
  session.loadPhoto(meta.value(), path, {});
  bench::runUntil([&] { return !session.isRendering(); });
  if (framing.cropped) session.setCrop(bridge::CropM{.x = 0.1, .y = 0.1, .w = 0.8, .h = 0.8});
  if (framing.actual) session.zoomActual();
  session.scheduleRender();
  bench::runUntil([&] { return !session.isRendering(); });

  kit::ValueBinding exposure = session.binding(QStringLiteral("exposure"), 0);
  std::vector<double> milliseconds;
  QElapsedTimer clock;
  for (int i = 0; i < kSliderWrites; ++i) {
    // The pause lets the histogram and graded thumbnail of the last change
    // run, as they do between two changes.
    bench::runFor(400);
    clock.start();
    exposure.write(0.1 * (i + 1));
    if (!bench::runUntil([&] { return !session.isRendering(); })) return -1;
    milliseconds.push_back(double(clock.nsecsElapsed()) / 1e6);
  }
  std::sort(milliseconds.begin(), milliseconds.end());
  return milliseconds[milliseconds.size() / 2];
}

struct ChildFigures {
  double peakMb = -1;
  double sliderMs = -1;
};

ChildFigures runChild(const std::string &name, const QString &photo) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return {};
  const std::string flag = kActualSizeCaseFlag + name;
  const std::string path = photo.toStdString();
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipeEnds[1], STDOUT_FILENO);
    ::close(pipeEnds[0]);
    ::execl("/proc/self/exe", "actual_size_readback", flag.c_str(), path.c_str(), static_cast<char *>(nullptr));
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  ChildFigures figures;
  if (FILE *answer = ::fdopen(pipeEnds[0], "r")) {
    if (std::fscanf(answer, "%lf", &figures.sliderMs) != 1) figures.sliderMs = -1;
    std::fclose(answer);
  } else {
    ::close(pipeEnds[0]);
  }
  int status = 0;
  struct rusage usage {};
  if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return {};
  figures.peakMb = double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
  return figures;
}

void actualSizeCase(benchmark::State &state, const std::string &name, const QString &photo) {
  ChildFigures figures;
  for (auto _ : state) {
    figures = runChild(name, photo);
    if (figures.peakMb < 0 || figures.sliderMs < 0) return state.SkipWithError("the child process failed");
    state.SetIterationTime(figures.sliderMs / 1e3);
  }
  state.counters["peak MB"] = figures.peakMb;
  state.counters["slider_ms"] = figures.sliderMs;
  state.counters["MP/s"] = double(kLargeWidth) * kLargeHeight / 1e6 / (figures.sliderMs / 1e3);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 3 && std::strncmp(argv[1], kActualSizeCaseFlag, std::strlen(kActualSizeCaseFlag)) == 0) {
    const auto found = actualSizeCases().find(argv[1] + std::strlen(kActualSizeCaseFlag));
    if (found == actualSizeCases().end()) return 2;
    const double median = medianSliderMs(QString::fromLocal8Bit(argv[2]), found->second);
    std::printf("%f\n", median);
    return median < 0 ? 1 : 0;
  }
  bench::application();
  const QTemporaryDir folder;
  const QString photo = largeJpeg(folder);
  for (const auto &[name, framing] : actualSizeCases()) {
    benchmark::RegisterBenchmark(("BM_SliderAt/" + name).c_str(),
                                 [name = name, photo](benchmark::State &state) { actualSizeCase(state, name, photo); })
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(2);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
