// A brush stroke painted into a mask of a 24-megapixel JPEG presented into a
// 2560 × 1600 surface through the edit session and the shared engine: 500
// points sent 120 a second, as a pointer reports them, none thinned, so each
// request carries the stroke as long as it has grown. Each iteration times
// the last point to the moment the session handles the reply of the render
// that carries it (the session goes idle only then; earlier points coalesce
// into the newest revision). A mask grades the photo twice.

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <algorithm>
#include <vector>

#include "bridge/shared_engine.h"
#include "session/session_library.h"
#include "session_fixtures.h"
#include "support/test_surface.h"

namespace {

using namespace vornel;

constexpr int strokePoints = 500;
constexpr int pointIntervalMs = 1000 / 120;

void BM_BrushStrokeLastPointToPresent(benchmark::State &state) {
  bench::application();
  QTemporaryDir folder;
  const QString path = bench::makeJpeg(folder);
  bench::BenchLibrary library(folder.path());
  // The surface outlives the session, which detaches from it as it goes.
  test::TestSurface surface;
  const std::shared_ptr<void> layer(surface.layer(), [](void *) {});
  auto engine = std::make_shared<bridge::SharedEngine>();
  session::EditSession session(engine, engine->paramSpecs().value().defaultRecipe);
  session.bind(&library);
  session.updateCanvasSize({1280, 800});
  session.attachMetalSurface(layer, 2560, 1600);
  bench::runUntil([&] { return session.metalSurfaceAttached(); });
  const bridge::EngineResult<bridge::PhotoMeta> meta = engine->open(path).result();
  if (!meta.ok()) {
    state.SkipWithError("the photo did not open");
    return;
  }
  session.beginOpen(path);
  session.loadPhoto(meta.value(), path, {});
  session.addMask(QStringLiteral("brush"));
  bench::runUntil([&] { return !session.isRendering(); });

  QElapsedTimer clock;
  clock.start();
  qint64 idleAt = 0;
  QObject::connect(&session, &session::EditSession::isRenderingChanged, &session, [&] {
    if (!session.isRendering()) idleAt = clock.nsecsElapsed();
  });

  std::vector<double> latencies;
  for (auto _ : state) {
    session.clearBrushStrokes();
    bench::runUntil([&] { return !session.isRendering(); });
    bench::runFor(400);
    // A zigzag down the photo, as a hand paints.
    session.beginBrushStroke({0.1, 0.1});
    qint64 lastPointAt = 0;
    for (int i = 1; i < strokePoints; ++i) {
      bench::runFor(pointIntervalMs);
      lastPointAt = clock.nsecsElapsed();
      session.appendBrushPoint({0.1 + 0.8 * i / strokePoints, 0.1 + 0.05 * (i % 20) + 0.6 * i / strokePoints});
    }
    if (!bench::runUntil([&] { return !session.isRendering() && idleAt > lastPointAt; })) {
      state.SkipWithError("no frame for the last point");
      return;
    }
    session.endBrushStroke();
    const double seconds = double(idleAt - lastPointAt) / 1e9;
    state.SetIterationTime(seconds);
    latencies.push_back(seconds);
  }
  std::sort(latencies.begin(), latencies.end());
  const double median = latencies[latencies.size() / 2];
  state.counters["median_ms"] = median * 1e3;
  state.counters["MP/s"] = double(bench::kPhotoWidth) * bench::kPhotoHeight / 1e6 / median;
}
BENCHMARK(BM_BrushStrokeLastPointToPresent)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

}  // namespace
