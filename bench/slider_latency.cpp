// How live a slider feels: a 24-megapixel JPEG presented into a 2560 × 1600
// surface through the edit session and the shared engine, Exposure written
// through its binding as a slider drag writes it. Each iteration times the
// last write to the moment the session handles the reply carrying its
// revision (the session goes idle only then, since later writes coalesce
// into the newest revision). Cases: the last of 30 writes 16 ms apart, one
// write after a 400 ms pause, the drag with a 64³ LUT in the document, and
// the drag on a cropped photo, which renders by read-back.
// Counter engine_ms: the last render pass alone, from its call to its reply;
// passes: the render passes a drag ran (one per change at most: changes made
// during a pass wait for the next one, so quicker passes run more of them).

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <algorithm>
#include <vector>

#include "bridge/shared_engine.h"
#include "session/analysis_state.h"
#include "session/session_library.h"
#include "session_fixtures.h"
#include "support/test_surface.h"

namespace {

using namespace vornel;

enum class Document { Plain, WithLut, Cropped };

class LiveSession {
 public:
  explicit LiveSession(Document document)
      : library_(folder_.path()),
        engine_(std::make_shared<bridge::SharedEngine>()),
        session_(engine_, engine_->paramSpecs().value().defaultRecipe) {
    const QString path = bench::makeJpeg(folder_);
    session_.bind(&library_);
    session_.updateCanvasSize({1280, 800});
    session_.attachMetalSurface(layer_, 2560, 1600);
    bench::runUntil([&] { return session_.metalSurfaceAttached(); });
    const bridge::EngineResult<bridge::PhotoMeta> meta = engine_->open(path).result();
    if (!meta.ok()) return;
    session_.beginOpen(path);
    session_.loadPhoto(meta.value(), path, {});
    bench::runUntil([&] { return !session_.isRendering(); });

    bridge::EditDoc doc = session_.doc();
    if (document == Document::WithLut) doc.lut = lut64();
    if (document == Document::Cropped) doc.crop = bridge::CropM{.x = 0.1, .y = 0.1, .w = 0.8, .h = 0.8};
    session_.setDoc(doc);
    session_.enqueueRender(false, false);
    bench::runUntil([&] { return !session_.isRendering(); });
    opened_ = session_.photoId().has_value();

    QObject::connect(&session_, &session::EditSession::isRenderingChanged, &session_, [this] {
      if (!session_.isRendering()) idleAt_ = clock_.nsecsElapsed();
    });
    QObject::connect(&session_.analysis(), &session::AnalysisState::lastRenderLatencyChanged, &session_,
                     [this] { ++passes_; });
    clock_.start();
  }

  bool opened() const { return opened_; }

  // Writes the given number of values 16 ms apart, as a drag does, running
  // the event loop in between; answers the seconds from the last write to
  // the handling of its frame, or nothing when no frame came.
  std::optional<double> drag(int writes) {
    passes_ = 0;
    for (int i = 0; i < writes; ++i) {
      if (i > 0) bench::runFor(16);
      exposure_ = exposure_ >= 1.5 ? 0.01 : exposure_ + 0.01;
      lastWriteAt_ = clock_.nsecsElapsed();
      exposureBinding_.write(exposure_);
    }
    if (!bench::runUntil([&] { return !session_.isRendering(); })) return std::nullopt;
    return double(idleAt_ - lastWriteAt_) / 1e9;
  }

  int passes() const { return passes_; }

  double lastPassMs() const {
    const auto &sample = session_.analysis().lastRenderLatency();
    return sample ? sample->milliseconds : 0;
  }

 private:
  static bridge::CreativeLutM lut64() {
    constexpr int size = 64;
    QByteArray data(size * size * size * 4, char(0xff));
    for (int i = 0; i < size * size * size; ++i) {
      data[4 * i] = char((i % size) * 255 / (size - 1));
      data[4 * i + 1] = char((i / size % size) * 255 / (size - 1));
      data[4 * i + 2] = char((i / (size * size)) * 255 / (size - 1));
    }
    return bridge::CreativeLutM{.size = size, .data = data, .amount = 0.8};
  }

  QCoreApplication &application_ = bench::application();
  QTemporaryDir folder_;
  bench::BenchLibrary library_;
  // The surface outlives the session, which detaches from it as it goes.
  test::TestSurface surface_;
  std::shared_ptr<void> layer_{surface_.layer(), [](void *) {}};
  std::shared_ptr<bridge::SharedEngine> engine_;
  session::EditSession session_;
  kit::ValueBinding exposureBinding_ = session_.binding(QStringLiteral("exposure"), 0);
  double exposure_ = 0;
  QElapsedTimer clock_;
  qint64 lastWriteAt_ = 0;
  qint64 idleAt_ = 0;
  int passes_ = 0;
  bool opened_ = false;
};

void runCase(benchmark::State &state, Document document, int writes) {
  LiveSession live(document);
  if (!live.opened()) {
    state.SkipWithError("the photo did not open");
    return;
  }
  std::vector<double> latencies;
  double engineMs = 0;
  int passes = 0;
  for (auto _ : state) {
    // The pause lets the histogram and graded thumbnail of the last drag run,
    // as they do between two drags.
    bench::runFor(400);
    const std::optional<double> seconds = live.drag(writes);
    if (!seconds) {
      state.SkipWithError("no frame for the last write");
      return;
    }
    state.SetIterationTime(*seconds);
    latencies.push_back(*seconds);
    engineMs += live.lastPassMs();
    passes += live.passes();
  }
  std::sort(latencies.begin(), latencies.end());
  const double median = latencies[latencies.size() / 2];
  state.counters["median_ms"] = median * 1e3;
  state.counters["engine_ms"] = engineMs / double(latencies.size());
  state.counters["passes"] = double(passes) / double(latencies.size());
  state.counters["MP/s"] = double(bench::kPhotoWidth) * bench::kPhotoHeight / 1e6 / median;
}

void BM_LastOfThirtyWrites(benchmark::State &state) { runCase(state, Document::Plain, 30); }
void BM_OneWriteAfterPause(benchmark::State &state) { runCase(state, Document::Plain, 1); }
void BM_LastOfThirtyWritesWithLut(benchmark::State &state) { runCase(state, Document::WithLut, 30); }
void BM_LastOfThirtyWritesCropped(benchmark::State &state) { runCase(state, Document::Cropped, 30); }

#define LATENCY_CASE(name) BENCHMARK(name)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20)
LATENCY_CASE(BM_LastOfThirtyWrites);
LATENCY_CASE(BM_OneWriteAfterPause);
LATENCY_CASE(BM_LastOfThirtyWritesWithLut);
LATENCY_CASE(BM_LastOfThirtyWritesCropped);

}  // namespace
