// A batch export of 24-megapixel photos by the export controller through the
// real engine: 25 JPEGs and 25 DNGs (VORNEL_BENCH_EXPORT_PHOTOS sets how many
// of each), each with a recipe sidecar of its own, written as JPEG 92 at full
// size with metadata into a folder the scripted dialog names.
//   - BM_ExportBatch: the whole run, from startBatch to the summary. Counters
//     `sPerPhoto` (wall) and `MP/s`; `controllerPct`, the run's time outside
//     the engine's open and export calls (sidecar loads, naming, the metadata
//     step, the hand-overs) against the time inside them; `stallMs`, the
//     latest a 16 ms QTimer on the GUI thread beat, `longestEventMs`, the
//     CPU time of the longest GUI-thread event, and `longestEventWallMs`, its
//     wall time, all from just after startBatch returns (its one sidecar
//     flush is not counted); `stallQueuedMs`, how much of the worst beat's
//     lateness the GUI thread sat ready in the run queue (the machine's load).
//   - BM_ExportCancel: requestCancel the moment the second photo starts, the
//     worst case: the batch ends after that photo. `cancelToFinishMs` against
//     `photoMs`, the time the same photo (the first DNG) takes from its start
//     to the summary when nothing is cancelled, in a batch of the first two
//     photos; `firstPhotoMs`, the first photo's (a JPEG) from startBatch.
// The CPU column is the whole process's CPU time, all threads.

#include "bridge/shared_engine.h"
#include "controller_fixture.h"
#include "gui_thread_probes.h"
#include "photo_fixtures.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <atomic>
#include <memory>

namespace {

using namespace vornel;
using exporting::ExportController;
using exporting::testing::FakeLibrary;
using exporting::testing::ScriptedDialogs;

int photosOfEachKind() {
  const int asked = qEnvironmentVariableIntValue("VORNEL_BENCH_EXPORT_PHOTOS");
  return asked > 0 ? asked : 25;
}

// The real engine, with the wall time spent inside its open and export
// calls: from the request to its answer, which comes on the engine's thread.
class TimedEngine final : public bridge::GradingEngine {
 public:
  bool isReady() const override { return engine.isReady(); }
  std::optional<bridge::EngineCapabilities> capabilities() override { return engine.capabilities(); }
  std::optional<bridge::EngineParamSpecs> paramSpecs() override { return engine.paramSpecs(); }
  QList<bridge::PresetInfo> presetList() override { return engine.presetList(); }
  std::optional<bridge::CreativeLutM> parseCubeLut(const QByteArray &utf8Text) override {
    return engine.parseCubeLut(utf8Text);
  }

  bridge::EngineFuture<bridge::PhotoMeta> open(const QString &path) override { return timed(engine.open(path)); }
  bridge::EngineFuture<bridge::Done> exportPhoto(const bridge::ExportReq &request) override {
    return timed(engine.exportPhoto(request));
  }

  bridge::EngineFuture<bridge::RenderResult> render(const bridge::RenderReq &r) override { return engine.render(r); }
  bridge::EngineFuture<bridge::PresentResult> present(const bridge::PresentReq &r) override {
    return engine.present(r);
  }
  bridge::EngineFuture<bridge::GradedBuffer> renderRaw(const bridge::RenderReq &r) override {
    return engine.renderRaw(r);
  }
  bridge::EngineFuture<bridge::HistogramData> histogram(const bridge::HistogramReq &r) override {
    return engine.histogram(r);
  }
  bridge::EngineFuture<bridge::WaveformData> waveform(const bridge::WaveformReq &r) override {
    return engine.waveform(r);
  }
  bridge::EngineFuture<bridge::WbData> pickWhiteBalance(const bridge::WbReq &r) override {
    return engine.pickWhiteBalance(r);
  }
  bridge::EngineFuture<QList<double>> samplePixel(const bridge::WbReq &r) override { return engine.samplePixel(r); }
  bridge::EngineFuture<bridge::Done> closePhoto(const QString &id) override { return engine.closePhoto(id); }
  bridge::EngineFuture<QList<bridge::PresetPreview>> renderPresets(const bridge::RenderPresetsReq &r) override {
    return engine.renderPresets(r);
  }
  bridge::EngineFuture<bridge::ThumbnailResult> rawThumbnail(const QString &path, qint64 maxEdge) override {
    return engine.rawThumbnail(path, maxEdge);
  }
  bridge::EngineFuture<bridge::Done> attachSurface(std::shared_ptr<void> layer, quint32 w, quint32 h) override {
    return engine.attachSurface(std::move(layer), w, h);
  }
  QFuture<void> detachSurface() override { return engine.detachSurface(); }
  bridge::EngineFuture<bridge::Done> resizeSurface(quint32 w, quint32 h) override { return engine.resizeSurface(w, h); }
  bridge::EngineFuture<bridge::Done> setDisplayProfile(const std::optional<QByteArray> &icc,
                                                       std::optional<bridge::DisplayProofSpace> space) override {
    return engine.setDisplayProfile(icc, space);
  }

  std::atomic<qint64> insideNs{0};

 private:
  template <class T>
  bridge::EngineFuture<T> timed(bridge::EngineFuture<T> answer) {
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    return answer.then([this, clock](bridge::EngineResult<T> result) {
      insideNs += clock->nsecsElapsed();
      // A refusal fails the run; its reason belongs in the output.
      if (!result) qWarning("engine: %s", qPrintable(result.error().description()));
      return result;
    });
  }

  bridge::SharedEngine engine;
};

// A recipe that touches most of the develop stages, and a tone curve.
bridge::EditDoc editOf(int i) {
  bridge::EditDoc doc;
  doc.recipe = {{"exposure", 0.3 + i * 0.01},
                {"contrast", 0.2},
                {"highlights", -0.4},
                {"shadows", 0.3},
                {"whites", 0.1},
                {"blacks", -0.1},
                {"saturation", 0.1},
                {"vibrance", 0.2},
                {"temperature", 0.1},
                {"tint", -0.05},
                {"clarity", 0.2},
                {"texture", 0.1},
                {"dehaze", 0.1},
                {"vignette", -0.2},
                {"grain", 0.1}};
  doc.curves.rgb = {{0, 0}, {0.25, 0.2}, {0.75, 0.82}, {1, 1}};
  return doc;
}

// The photos (links to one JPEG and one DNG, each under a name of its own),
// their sidecars and the controller, made once for the program.
struct Batch {
  QTemporaryDir dir;
  std::unique_ptr<shell::AppDefaults> defaults;
  TimedEngine *engine = nullptr;
  std::unique_ptr<FakeLibrary> library;
  std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
  ExportController controller;
  QList<library::LibraryPhoto> photos;
  int exports = 0;

  Batch() {
    defaults = std::make_unique<shell::AppDefaults>(dir.filePath("settings.json"));
    auto timed = std::make_unique<TimedEngine>();
    engine = timed.get();
    library = std::make_unique<FakeLibrary>(dir.filePath("sidecars"), std::move(timed));
    if (!engine->isReady()) std::abort();
    controller.bind(*library, *defaults);
    controller.setDialogs(dialogs);
    exporting::ExportOptionsM options;
    options.format = QStringLiteral("jpeg");
    options.quality = 92;
    options.longEdge = 0;
    options.includeMetadata = true;
    controller.setOptions(options);

    QDir(dir.path()).mkpath("photos");
    const int each = photosOfEachKind();
    for (int i = 0; i < 2 * each; ++i) {
      const bool raw = i % 2 == 1;
      const QString path =
          dir.filePath(QStringLiteral("photos/IMG_%1.%2").arg(i, 4, 10, QLatin1Char('0')).arg(raw ? "dng" : "jpg"));
      const std::string &source = raw ? bench::dng_path() : bench::jpeg_path();
      if (::link(source.c_str(), QFile::encodeName(path).constData()) != 0) std::abort();
      photos << exporting::testing::photoAt(path);
      library->recipeStore().save(editOf(i), std::nullopt, std::nullopt, std::nullopt, photos.last().id);
    }
    library->recipeStore().flush();
  }

  // A new folder, so that every run writes the same names; the last run's
  // files go.
  QString nextFolder() {
    QDir(dir.filePath(QStringLiteral("out-%1").arg(exports))).removeRecursively();
    const QString folder = dir.filePath(QStringLiteral("out-%1").arg(++exports));
    QDir(folder).mkpath(".");
    return folder;
  }
};

Batch &batch() {
  bench::application();
  static Batch instance;
  return instance;
}

void waitUntilFinished(ExportController &controller) {
  QEventLoop loop;
  QObject::connect(&controller, &ExportController::changed, &loop, [&] {
    if (!controller.isExporting()) loop.quit();
  });
  if (controller.isExporting()) loop.exec();
}

void BM_ExportBatch(benchmark::State &state) {
  Batch &b = batch();
  bench::TimedApplication &app = bench::application();
  double controllerShare = 0, worstStall = 0, worstStallQueued = 0, longestEvent = 0, longestEventWall = 0;
  for (auto _ : state) {
    state.PauseTiming();
    b.dialogs->answers = {b.nextFolder()};
    b.engine->insideNs = 0;
    state.ResumeTiming();
    QElapsedTimer wall;
    wall.start();
    b.controller.startBatch(b.photos);
    app.longestEventNs = 0;
    app.longestEventWallNs = 0;
    bench::Heartbeat heartbeat;
    waitUntilFinished(b.controller);
    const qint64 elapsed = wall.nsecsElapsed();
    state.SetIterationTime(double(elapsed) / 1e9);
    controllerShare += double(elapsed - b.engine->insideNs) / double(b.engine->insideNs.load());
    if (double(heartbeat.worstMissMs) > worstStall) {
      worstStall = double(heartbeat.worstMissMs);
      worstStallQueued = double(heartbeat.worstMissQueuedMs);
    }
    longestEvent = std::max(longestEvent, double(app.longestEventNs) / 1e6);
    longestEventWall = std::max(longestEventWall, double(app.longestEventWallNs) / 1e6);
    if (b.controller.summary() != QStringLiteral("Exported %1 photos").arg(b.photos.size()))
      state.SkipWithError(qPrintable(b.controller.summary().value_or("no summary")));
  }
  const double photos = double(state.iterations()) * double(b.photos.size());
  state.counters["sPerPhoto"] = benchmark::Counter(photos, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["MP/s"] = benchmark::Counter(photos * bench::kMegapixels, benchmark::Counter::kIsRate);
  state.counters["controllerPct"] = 100 * controllerShare / double(state.iterations());
  state.counters["stallMs"] = worstStall;
  state.counters["stallQueuedMs"] = worstStallQueued;
  state.counters["longestEventMs"] = longestEvent;
  state.counters["longestEventWallMs"] = longestEventWall;
}
BENCHMARK(BM_ExportBatch)->UseManualTime()->MeasureProcessCPUTime()->Unit(benchmark::kSecond)->Iterations(1);

// The time from the second photo's start to the summary of a batch of the
// first two photos: what a cancel at that moment has to wait for.
double secondPhotoMs(Batch &b) {
  b.dialogs->answers = {b.nextFolder()};
  QElapsedTimer sinceSecond;
  const auto connection = QObject::connect(&b.controller, &ExportController::changed, [&] {
    const auto &progress = b.controller.progress();
    if (progress && progress->done == 1 && !sinceSecond.isValid()) sinceSecond.start();
  });
  b.controller.startBatch(b.photos.mid(0, 2));
  waitUntilFinished(b.controller);
  QObject::disconnect(connection);
  return double(sinceSecond.nsecsElapsed()) / 1e6;
}

void BM_ExportCancel(benchmark::State &state) {
  Batch &b = batch();
  double cancelMs = 0, photoMs = 0, firstPhotoMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    photoMs += secondPhotoMs(b);
    b.dialogs->answers = {b.nextFolder()};
    state.ResumeTiming();
    QElapsedTimer sinceStart, sinceCancel;
    sinceStart.start();
    const auto connection = QObject::connect(&b.controller, &ExportController::changed, [&] {
      const auto &progress = b.controller.progress();
      if (progress && progress->done == 1 && !b.controller.cancelRequested()) {
        firstPhotoMs += double(sinceStart.nsecsElapsed()) / 1e6;
        sinceCancel.start();
        b.controller.requestCancel();
      }
    });
    b.controller.startBatch(b.photos);
    waitUntilFinished(b.controller);
    QObject::disconnect(connection);
    cancelMs += double(sinceCancel.nsecsElapsed()) / 1e6;
    state.SetIterationTime(double(sinceStart.nsecsElapsed()) / 1e9);
    if (b.controller.summary() != QStringLiteral("Exported 2 photos · cancelled"))
      state.SkipWithError(qPrintable(b.controller.summary().value_or("no summary")));
  }
  state.counters["cancelToFinishMs"] = cancelMs / double(state.iterations());
  state.counters["photoMs"] = photoMs / double(state.iterations());
  state.counters["firstPhotoMs"] = firstPhotoMs / double(state.iterations());
}
BENCHMARK(BM_ExportCancel)->UseManualTime()->MeasureProcessCPUTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
