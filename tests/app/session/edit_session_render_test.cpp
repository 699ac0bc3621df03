/*
 * Checks when the session renders, which way the picture comes back, and what a request asks for.
 * Without an attached view, or after a failed present, the picture is read back from the engine;
 * with a view it is presented to the surface. One pass runs at a time, and requests made meanwhile
 * are merged into the next, so a test has to answer the held call before it can expect another.
 * Revision numbers tell a current answer from a stale one.
 */
#include "session/analysis_state.h"
#include "session/viewport_state.h"
#include "session_fixture.h"

namespace vornel::session::test {
namespace {

using namespace bridge;

class EditSessionRenderTest : public SessionFixture {};

TEST_F(EditSessionRenderTest, RequestsDuringAPassAreServedByOneMorePassWithTheLatestRevision) {
  install(photo(QStringLiteral("ffi-1")));
  ASSERT_EQ(engine->readbacks.size(), 1);
  // Installing has already started a pass. Each of these calls only raises the revision by one,
  // which is why the next request is three ahead.
  for (int i = 0; i < 3; ++i) session.scheduleRender();
  EXPECT_EQ(engine->readbacks.size(), 1);
  EXPECT_TRUE(session.isRendering());

  answerReadback(engine->readbacks[0]);  // stale now: its frame is not shown
  EXPECT_FALSE(session.previewImage());
  ASSERT_EQ(engine->readbacks.size(), 2);
  EXPECT_EQ(engine->readbacks[1].request.revision, engine->readbacks[0].request.revision + 3);

  answerReadback(engine->readbacks[1], 6, 4);
  ASSERT_TRUE(session.previewImage());
  EXPECT_EQ(session.previewImage()->size(), QSize(6, 4));
  EXPECT_TRUE(session.usingReadback());
  EXPECT_FALSE(session.isRendering());
  EXPECT_EQ(session.analysis().lastRenderLatency()->label, QStringLiteral("readback"));
}

TEST_F(EditSessionRenderTest, ViewportPresentCarriesNoRecipeAndIsRefinedLater) {
  install(photo(QStringLiteral("ffi-1")));
  attach({1000, 800}, 2000, 1600);
  settleRenders();
  ASSERT_FALSE(engine->presents.isEmpty());  // the attach's full present gave a graded frame
  const int before = int(engine->presents.size());

  // While a zoom's present is in flight, a full request and then a pan: one
  // viewport-only present serves both, and the full present follows after
  // the pause.
  session.setZoomScale(2);
  ASSERT_EQ(engine->presents.size(), before + 1);
  session.scheduleRender();
  session.panViewport({10, -5}, false);
  answerPresent(engine->presents.last());
  ASSERT_EQ(engine->presents.size(), before + 2);
  const PresentReq &moved = engine->presents.last().request;
  EXPECT_FALSE(moved.recipe);
  // At two pixels per point the pan is sent in surface pixels.
  EXPECT_EQ(moved.panX, 20);
  EXPECT_EQ(moved.panY, -10);
  EXPECT_EQ(moved.pad, 2 * session.displayInset());

  answerPresent(engine->presents.last());
  ASSERT_TRUE(vornel::test::runEventLoopUntil([&] { return engine->presents.size() == before + 3; }, 30000));
  EXPECT_TRUE(engine->presents.last().request.recipe);
}

TEST_F(EditSessionRenderTest, PresentFailureFallsBackToReadbackUntilAResizeSucceeds) {
  install(photo(QStringLiteral("ffi-1")));
  attach({1000, 800}, 1000, 800);
  settleRenders();
  session.scheduleRender();
  ASSERT_FALSE(engine->presents.isEmpty());
  const int readbacksBefore = int(engine->readbacks.size());
  engine->presents.last().fail(QStringLiteral("boom"));
  EXPECT_EQ(library.statusMessages.last(), QStringLiteral("Render error: boom"));
  EXPECT_TRUE(session.usingReadback());
  ASSERT_EQ(engine->readbacks.size(), readbacksBefore + 1);  // still attached, yet read back
  // The pass must end before the resize, because a pass still in flight would hold back the
  // present expected below.
  answerReadback(engine->readbacks.last());

  const int presentsBefore = int(engine->presents.size());
  session.onMetalViewResize({1200, 900});
  ASSERT_EQ(engine->resizes.size(), 1);
  // It is the resize's answer that lifts the fallback, and a present follows at once.
  engine->resizes[0].answer(Done{});
  EXPECT_EQ(engine->presents.size(), presentsBefore + 1);
}

TEST_F(EditSessionRenderTest, PresentNotShownEndsThePassQuietly) {
  install(photo(QStringLiteral("ffi-1")));
  attach({1000, 800}, 1000, 800);
  settleRenders();
  session.scheduleRender();
  const int readbacksBefore = int(engine->readbacks.size());
  // Not shown is not a failure: there is no fallback and no message, unlike the failed present in
  // the test before.
  answerPresent(engine->presents.last(), false);
  EXPECT_FALSE(session.isRendering());
  EXPECT_EQ(engine->readbacks.size(), readbacksBefore);
  EXPECT_TRUE(library.statusMessages.isEmpty());
  // Not degraded: the next pass presents again.
  session.scheduleRender();
  EXPECT_EQ(engine->readbacks.size(), readbacksBefore);
}

TEST_F(EditSessionRenderTest, EmptyReadbackKeepsTheLastFrame) {
  install(photo(QStringLiteral("ffi-1")));
  answerReadback(engine->readbacks.last(), 4, 3);
  const qint64 shown = session.previewImage()->cacheKey();
  session.scheduleRender();
  // A 4 by 3 frame needs 4 × 3 × 4 = 48 bytes and gets 47. The revision matches the request, so
  // the answer is refused for its size and not as stale.
  const auto &call = engine->readbacks.last();
  // Sizes and data that disagree, the way a corrupt answer would.
  call.answer(GradedBuffer{.revision = call.request.revision, .width = 4, .height = 3, .rgbaData = QByteArray(47, 0)});
  EXPECT_EQ(session.previewImage()->cacheKey(), shown);
}

TEST_F(EditSessionRenderTest, ReadbackEdgeFollowsSurfaceWidthAndZoom) {
  struct Case {
    quint32 surfaceWidth;
    double zoom;
    qint64 edge;
  };
  // Columns are surface width, zoom and expected edge. At zoom 0 the edge stays within 1200 and
  // 2400, so a width of 800 gives 1200 and 2600 gives 2400; at zoom 2 a width of 3000 stops at
  // 4096 instead of 6000.
  const Case cases[] = {{0, 0, 1600}, {0, 1, 3200}, {1024, 2, 2048}, {3000, 2, 4096}, {800, 0, 1200}, {2600, 0, 2400}};
  for (const Case &c : cases) {
    session.onMetalViewResize({double(c.surfaceWidth), 100});
    if (c.surfaceWidth == 0) {
      EditSession fresh(engine, defaults());
      fresh.viewport().setZoomAndPan(c.zoom, {});
      EXPECT_EQ(fresh.readbackEdge(), c.edge);
      continue;
    }
    session.viewport().setZoomAndPan(c.zoom, {});
    EXPECT_EQ(session.readbackEdge(), c.edge) << c.surfaceWidth << " " << c.zoom;
  }
}

TEST_F(EditSessionRenderTest, FramingToolsReadBackTheWholeTurnedPhotoWithoutStamp) {
  install(photo(QStringLiteral("ffi-1")));
  EditDoc doc = session.doc();
  doc.crop = CropM{.x = 0.1, .y = 0.2, .w = 0.5, .h = 0.5, .rotateQuarters = 1};
  doc.stamp.on = true;
  session.setDoc(doc);
  session.go(EditorDestination::Crop);
  session.scheduleRender();
  // The pass started by the install must be answered first; only then does the one for the crop
  // page go out.
  answerReadback(engine->readbacks.first());
  const RenderReq &request = engine->readbacks.last().request;
  EXPECT_EQ(request.crop, CropM{.rotateQuarters = 1});
  EXPECT_EQ(request.stamp, StampM{});
}

TEST(EditSessionImageTest, ImagesAreMadeOnlyFromExactlySizedBuffers) {
  struct Case {
    qint64 width, height, bytes;
    bool made;
  };
  // 2 × 2 pixels take 16 bytes, and one byte either way is refused. The last case would need 2^42
  // bytes, far beyond the 16 given and more than a 32-bit size can hold.
  const Case cases[] = {
      {2, 2, 16, true}, {2, 2, 15, false}, {2, 2, 17, false}, {0, 2, 0, false}, {1 << 20, 1 << 20, 16, false}};
  for (const Case &c : cases) {
    GradedBuffer buffer{.width = c.width, .height = c.height, .rgbaData = QByteArray(c.bytes, char(0x40))};
    const QImage image = EditSession::makeImage(buffer);
    EXPECT_EQ(!image.isNull(), c.made) << c.width << "x" << c.height << " " << c.bytes;
    if (c.made) {
      EXPECT_EQ(image.format(), QImage::Format_RGBX8888);
      // The alpha byte is 0x40 too, but the format ignores it and the pixel reads as opaque.
      EXPECT_EQ(image.pixel(1, 1), qRgb(0x40, 0x40, 0x40));
    }
  }
}

}  // namespace
}  // namespace vornel::session::test
