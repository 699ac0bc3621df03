/*
 * Checks how the session asks the engine to attach, resize and present to a Metal layer, and what
 * it does when that surface fails or goes away. The engine here records requests, and a test
 * answers or fails each attach itself, so the time between request and answer can be probed. A
 * size reaches the session from the canvas in points or from the view in drawable pixels, and
 * presents need both an attached surface and a photo.
 */
#include "session_fixture.h"

namespace vornel::session::test {
namespace {

using namespace bridge;

class EditSessionSurfaceTest : public SessionFixture {};

TEST_F(EditSessionSurfaceTest, OneAttachAtATimeAndARenderOnlyWithAPhoto) {
  session.attachMetalSurface(layer, 800, 600);
  session.attachMetalSurface(layer, 800, 600);
  // The second call came while the first was unanswered, so it must not queue another request.
  ASSERT_EQ(engine->attaches.size(), 1);
  engine->attaches[0].answer(Done{});
  EXPECT_TRUE(session.metalSurfaceAttached());
  EXPECT_EQ(session.metalSurfaceWidth(), 800u);
  EXPECT_EQ(engine->passes(), 0);

  session.attachMetalSurface(layer, 800, 600);
  EXPECT_EQ(engine->attaches.size(), 1);
  install(photo(QStringLiteral("ffi-1")));
  EXPECT_EQ(engine->presents.size(), 1);
}

TEST_F(EditSessionSurfaceTest, ACanvasResizedDuringTheFirstAttachKeepsItsNewWidth) {
  // The canvas view answers the attach announcement with the size it has
  // grown to meanwhile (the inspector floated off it).
  QObject::connect(&session, &EditSession::metalSurfaceAttachedChanged, &session, [this] {
    // The signal carries no state, so the guard keeps the slot from sending a size when the
    // surface is not attached.
    if (session.metalSurfaceAttached()) session.onMetalViewResize({1546, 897});
  });
  session.registerMetalLayer(layer);
  session.updateCanvasSize({1342, 897});
  session.attachMetalSurface(layer, 1342, 897);
  // The canvas grows while the attach for 1342 is unanswered; that answer must not put the old
  // width back.
  session.updateCanvasSize({1546, 897});
  engine->attaches[0].answer(Done{});
  EXPECT_EQ(session.metalSurfaceWidth(), 1546u);
  ASSERT_EQ(engine->resizes.size(), 1);
  EXPECT_EQ(engine->resizes[0].request, QSize(1546, 897));

  install(photo(QStringLiteral("ffi-1"), 3000, 2000));
  // The split falls at half the current width, 1546 / 2 = 773; the old width would give 671.
  session.toggleSplit();
  settleRenders();
  ASSERT_FALSE(engine->presents.isEmpty());
  // The divider drawn at the canvas centre is where the engine splits.
  EXPECT_EQ(engine->presents.last().request.splitX, 773);
}

TEST_F(EditSessionSurfaceTest, AttachFailureIsShownAndALaterResizeTriesAgain) {
  session.registerMetalLayer(layer);
  session.attachMetalSurface(layer, 800, 600);
  engine->attaches[0].fail(QStringLiteral("x"));
  EXPECT_FALSE(session.metalSurfaceAttached());
  ASSERT_FALSE(library.statusMessages.isEmpty());
  EXPECT_EQ(library.statusMessages.last(), QStringLiteral("Display surface attach failed: x"));

  // A resize retries the attach with the registered layer and the new size, not the failed 800 ×
  // 600.
  session.onMetalViewResize({1024, 768});
  ASSERT_EQ(engine->attaches.size(), 2);
  EXPECT_EQ(engine->attaches[1].request.width, 1024u);
  EXPECT_EQ(engine->attaches[1].request.height, 768u);
}

TEST_F(EditSessionSurfaceTest, ImpossibleDrawableSizesAreIgnored) {
  session.registerMetalLayer(layer);
  const QSizeF sizes[] = {{1, 500}, {0, 0}, {qInf(), 600}, {qQNaN(), 600}, {40000, 600}};
  // The layer is registered, so one accepted size would start an attach.
  for (QSizeF size : sizes) session.onMetalViewResize(size);
  EXPECT_EQ(session.metalSurfaceWidth(), 0u);
  EXPECT_TRUE(engine->attaches.isEmpty());
}

TEST_F(EditSessionSurfaceTest, AReleasedLayerIsNotAttachedAgain) {
  session.registerMetalLayer(layer);
  layer.reset();
  session.onMetalViewResize({800, 600});
  EXPECT_EQ(session.metalSurfaceWidth(), 800u);
  EXPECT_TRUE(engine->attaches.isEmpty());
}

TEST_F(EditSessionSurfaceTest, APassAfterADetachIsAskedReadsBackWithoutError) {
  install(photo(QStringLiteral("ffi-1")));
  attach({800, 600}, 800, 600);
  settleRenders();
  session.detachMetalSurface();
  EXPECT_FALSE(session.metalSurfaceAttached());
  // Counted after the detach, so a later present shows up as a difference.
  const int presents = int(engine->presents.size());
  session.scheduleRender();
  EXPECT_EQ(engine->presents.size(), presents);
  answerReadback(engine->readbacks.last());
  EXPECT_TRUE(library.statusMessages.isEmpty());
  EXPECT_EQ(session.metalSurfaceWidth(), 800u);  // kept for read-back edges
  session.setZoomScale(2);
  EXPECT_EQ(engine->presents.size(), presents);
}

}  // namespace
}  // namespace vornel::session::test
