// The edit session on the real engine: a 24-megapixel JPEG opened until its
// first frame is presented into a 2560 × 1600 surface, one undo step
// recorded on a photo whose history already holds 200 steps with a 64³ LUT,
// and Auto Tone on the 24-megapixel JPEG from the call to its recorded step;
// a 64³ .cube chosen at once until its LUT is in the document, with the GUI
// thread's CPU time meanwhile (reading and parsing run beside it).

#include <benchmark/benchmark.h>

#include <QFile>

#include <cstdint>
#include <ctime>

#include <unistd.h>

#include "bridge/shared_engine.h"
#include "session/session_library.h"
#include "session_fixtures.h"
#include "support/test_surface.h"

namespace {

using namespace vornel;
using bench::application;
using bench::BenchLibrary;
using bench::makeJpeg;
using bench::runUntil;

constexpr int kWidth = bench::kPhotoWidth;
constexpr int kHeight = bench::kPhotoHeight;

void BM_OpenToFirstPresent(benchmark::State &state) {
  application();
  QTemporaryDir folder;
  const QString path = makeJpeg(folder);
  auto engine = std::make_shared<bridge::SharedEngine>();
  const bridge::Recipe defaults = engine->paramSpecs().value().defaultRecipe;
  session::EditSession session(engine, defaults);
  test::TestSurface surface;
  const std::shared_ptr<void> layer(surface.layer(), [](void *) {});
  session.updateCanvasSize({1280, 800});
  session.attachMetalSurface(layer, 2560, 1600);
  runUntil([&] { return session.metalSurfaceAttached(); });

  for (auto _ : state) {
    const int presents = surface.presents;
    const int generation = session.beginOpen(path);
    const bridge::EngineResult<bridge::PhotoMeta> meta = engine->open(path).result();
    if (!meta.ok() || !session.isCurrentOpen(generation)) {
      state.SkipWithError("open failed");
      break;
    }
    session.loadPhoto(meta.value(), path, {});
    if (!runUntil([&] { return surface.presents > presents && !session.isRendering(); })) {
      state.SkipWithError("no frame presented");
      break;
    }
  }
  state.counters["MP/s"] =
      benchmark::Counter(double(kWidth) * kHeight / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OpenToFirstPresent)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);

void BM_CommitOnLongHistory(benchmark::State &state) {
  application();
  QTemporaryDir folder;
  BenchLibrary library(folder.path());
  auto engine = std::make_shared<bridge::SharedEngine>();
  session::EditSession session(engine, {{QStringLiteral("exposure"), 0.0}});
  session.bind(&library);
  bench::openPlaceholderPhoto(session, folder);
  bridge::EditDoc doc = session.doc();
  doc.lut = bridge::CreativeLutM{.size = 64, .data = QByteArray(64 * 64 * 64 * 4, char(0x7f))};
  for (int i = 1; i < 200; ++i) {
    doc.recipe[QStringLiteral("exposure")] = i * 0.01;
    session.setDoc(doc);
    session.commit(QStringLiteral("Exposure"));
  }

  double exposure = 0;
  for (auto _ : state) {
    state.PauseTiming();
    doc.recipe[QStringLiteral("exposure")] = (exposure += 0.001);
    session.setDoc(doc);
    state.ResumeTiming();
    session.commit(QStringLiteral("Exposure"));
    state.PauseTiming();
    session.undo();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CommitOnLongHistory)->Unit(benchmark::kMillisecond);

void BM_AutoToneToRecordedStep(benchmark::State &state) {
  application();
  QTemporaryDir folder;
  const QString path = makeJpeg(folder);
  BenchLibrary library(folder.path());
  auto engine = std::make_shared<bridge::SharedEngine>();
  const bridge::Recipe defaults = engine->paramSpecs().value().defaultRecipe;
  session::EditSession session(engine, defaults);
  session.bind(&library);
  const bridge::EngineResult<bridge::PhotoMeta> meta = engine->open(path).result();
  if (!meta.ok()) {
    state.SkipWithError("open failed");
    return;
  }
  session.beginOpen(path);
  session.loadPhoto(meta.value(), path, {});
  runUntil([&] { return !session.isRendering(); });

  for (auto _ : state) {
    state.PauseTiming();
    // Back to the defaults, so every run records its step.
    bridge::EditDoc doc = session.doc();
    doc.recipe = defaults;
    session.setDoc(doc);
    session.commit(QStringLiteral("Reset"));
    runUntil([&] { return !session.isRendering(); });
    const qsizetype steps = session.history().size();
    state.ResumeTiming();
    session.autoTone();
    if (!runUntil([&] { return session.history().size() > steps; })) {
      state.SkipWithError("no Auto Tone step");
      break;
    }
  }
}
BENCHMARK(BM_AutoToneToRecordedStep)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly();

// The CPU time the calling thread has run so far: the GUI thread's own work,
// not its waits.
std::int64_t threadCpuNs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

QString makeCube(const QTemporaryDir &folder, int size) {
  const QString path = folder.filePath(QStringLiteral("bench-64.cube"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return {};
  QByteArray text = "TITLE \"Bench\"\nLUT_3D_SIZE " + QByteArray::number(size) + "\n";
  const double last = size - 1;
  for (int b = 0; b < size; ++b)
    for (int g = 0; g < size; ++g)
      for (int r = 0; r < size; ++r)
        text += QByteArray::number(r / last, 'f', 6) + ' ' + QByteArray::number(g / last * 0.9, 'f', 6) + ' ' +
                QByteArray::number(b / last, 'f', 6) + '\n';
  file.write(text);
  // On disk before it is timed: reading pages still being written back took
  // longer than the whole load, a wait no photographer's LUT file has.
  file.flush();
  fsync(file.handle());
  return path;
}

void BM_LoadCubeLut64(benchmark::State &state) {
  application();
  QTemporaryDir folder;
  const QString cube = makeCube(folder, 64);
  BenchLibrary library(folder.path());
  auto engine = std::make_shared<bridge::SharedEngine>();
  session::EditSession session(engine, {{QStringLiteral("exposure"), 0.0}});
  session.bind(&library);
  bench::openPlaceholderPhoto(session, folder);
  session.setCubeFileChooser([cube] { return cube; });

  std::int64_t guiCpuNs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    session.clearLut();
    state.ResumeTiming();
    const std::int64_t before = threadCpuNs();
    session.loadCubeLut();
    if (!runUntil([&] { return session.doc().lut.has_value(); })) {
      state.SkipWithError("no LUT installed");
      break;
    }
    guiCpuNs += threadCpuNs() - before;
  }
  state.counters["gui_ms"] =
      benchmark::Counter(double(guiCpuNs) / 1e6 / double(std::max<benchmark::IterationCount>(state.iterations(), 1)));
}
BENCHMARK(BM_LoadCubeLut64)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();

}  // namespace
