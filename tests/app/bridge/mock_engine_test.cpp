/*
 * Shows what MockEngine answers when no real engine is wanted: a fixed photo, simple results that
 * echo the request, and records of what was asked. The tests also steer it through its public
 * members, setting an error for present or a delay for open. Most calls return futures, which
 * await and errorOf block on, so no event loop is needed.
 */
#include <gtest/gtest.h>

#include "bridge/mock_engine.h"
#include "engine_test_support.h"

#include <QElapsedTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace vornel::bridge {
namespace {

using testing::await;
using testing::errorOf;

TEST(MockEngine, SyntheticPhotoWhateverThePath) {
  MockEngine engine;
  EXPECT_TRUE(engine.isReady());
  EXPECT_FALSE(engine.paramSpecs());
  EXPECT_TRUE(engine.presetList().isEmpty());
  EXPECT_FALSE(engine.parseCubeLut("LUT_3D_SIZE 2"));
  EXPECT_EQ(engine.capabilities(), (EngineCapabilities{R"({"engine":"mock"})", true, true}));
  // The file need not exist. The name is taken from the last part of the path, while the id and
  // the size are fixed.
  const PhotoMeta expected{.id = "mock", .name = "IMG 1.CR3", .width = 6000, .height = 4000};
  EXPECT_EQ(await(engine.open("/does/not/exist/IMG 1.CR3")).value(), expected);
  EXPECT_EQ(await(engine.open("/other/b.jpg"))->id, "mock");

  const auto render = await(engine.render(RenderReq{.photoId = "x", .maxEdge = 320, .revision = 4}));
  // Both sides equal maxEdge, although the photo is 6000 × 4000: the mock does not keep the aspect
  // ratio.
  EXPECT_EQ(render->width, 320);
  EXPECT_EQ(render->height, 320);
  EXPECT_EQ(render->revision, 4u);
  EXPECT_FALSE(render->pngData);
  const auto waveform = await(engine.waveform(WaveformReq{.photoId = "x", .mode = "luma", .cols = 64, .levels = 32}));
  EXPECT_EQ(waveform->cols, 64);
  EXPECT_FALSE(waveform->luma);
  EXPECT_EQ(await(engine.samplePixel(WbReq{})).value(), (QList<double>{0.5, 0.5, 0.5}));
  EXPECT_EQ(await(engine.pickWhiteBalance(WbReq{}))->kelvin, 5500);
  EXPECT_EQ(await(engine.rawThumbnail("/a.dng", 256))->height, 256);
  EXPECT_TRUE(await(engine.renderPresets(RenderPresetsReq{.presets = {"A"}}))->isEmpty());
}

TEST(MockEngine, PresentRecordsUntilTheErrorIsSet) {
  MockEngine engine;
  engine.presentError = EngineError::engine("no surface");
  EXPECT_EQ(errorOf(engine.present(PresentReq{.photoId = "mock"})), EngineError::engine("no surface"));
  // A present that fails is not recorded, which is why the count at the end is 2 after three
  // calls.
  EXPECT_TRUE(engine.presentRequests.isEmpty());
  engine.presentError.reset();
  PresentReq request{.photoId = "mock"};
  request.revision = 9;
  EXPECT_EQ(await(engine.present(request))->revision, 9u);
  EXPECT_EQ(await(engine.present(PresentReq{.photoId = "mock"}))->revision, 0u);
  EXPECT_EQ(engine.presentRequests.size(), 2);
}

TEST(MockEngine, RecordsRenderRawFromSeveralThreadsAndCountsHistograms) {
  MockEngine engine;
  QList<QFuture<void>> senders;
  for (int t = 0; t < 4; ++t)
    senders.append(QtConcurrent::run([&engine, t] {
      for (int i = 0; i < 50; ++i) {
        // Revisions run from t * 100 to t * 100 + 49, so the four threads never send the same one.
        const auto buffer = await(engine.renderRaw(RenderReq{.photoId = "mock", .revision = quint64(t * 100 + i)}));
        // The length is passed because the first byte is zero; without it the text would end at
        // once. The four bytes are one opaque black pixel.
        EXPECT_EQ(buffer->rgbaData, QByteArray("\x00\x00\x00\xff", 4));
      }
    }));
  // The tasks hold a reference to the engine, so they must finish before the list is read and
  // before the engine goes away. Four threads with 50 requests each make 200.
  for (auto &sender : senders) sender.waitForFinished();
  const QList<RenderReq> recorded = engine.renderRawRequests();
  ASSERT_EQ(recorded.size(), 200);
  for (const RenderReq &request : recorded) EXPECT_EQ(request.photoId, "mock");

  for (int i = 0; i < 3; ++i) await(engine.histogram(HistogramReq{}));
  EXPECT_EQ(engine.histogramRequestCount, 3);
}

TEST(MockEngine, DelayedOpenWaitsAndCanBeCancelled) {
  MockEngine engine;
  // 100 million nanoseconds are the 100 milliseconds that the timer is checked against.
  engine.openDelayNanoseconds = 100'000'000;
  QElapsedTimer timer;
  timer.start();
  EXPECT_TRUE(await(engine.open("/a.jpg")));
  EXPECT_GE(timer.elapsed(), 100);

  engine.openDelayNanoseconds = 60'000'000'000;
  auto open = engine.open("/a.jpg");
  timer.restart();
  open.cancel();
  // await is not used here: it would ask for a result, and a cancelled open has none.
  open.waitForFinished();
  EXPECT_TRUE(open.isCanceled());
  EXPECT_EQ(open.resultCount(), 0);
  EXPECT_LT(timer.elapsed(), 30000);  // far below the delay, however loaded the machine
}

}  // namespace
}  // namespace vornel::bridge
