// The armed canvas drag and the workspace's reaction to a tool change, on a
// session over the mock engine.

#include "bridge/mock_engine.h"
#include "develop/canvas_drag.h"
#include "develop/canvas_geometry.h"
#include "develop/destination_change.h"
#include "qt_event_loop.h"
#include "session/edit_session.h"
#include "session/viewport_state.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace vornel::develop {
namespace {

using bridge::EditorDestination;
using session::CanvasArm;

class CanvasDragTest : public ::testing::Test {
 protected:
  CanvasDragTest() { vornel::test::ensureCoreApplication(); }

  // The members are built in this order and each needs the one before: the session takes the
  // engine, the drag takes the session, and the spies attach to the drag.
  std::shared_ptr<bridge::MockEngine> engine = std::make_shared<bridge::MockEngine>();
  session::EditSession session{engine, {}};
  // The photo lies at 100…700 × 50…450 on the canvas.
  QRectF displayed{100, 50, 600, 400};
  // The drag gets a function, not a rectangle, so a test can assign `displayed` in the middle of a
  // drag and the next event sees the new value.
  CanvasDrag drag{session, [this] { return displayed; }};
  // Each spy entry holds one emission's arguments, so picks[0][0] is the first argument of the
  // first pick.
  QSignalSpy picks{&drag, &CanvasDrag::whiteBalancePickRequested};
  QSignalSpy moves{&drag, &CanvasDrag::curveTargetDragged};
  QSignalSpy ends{&drag, &CanvasDrag::curveTargetDragEnded};
};

TEST_F(CanvasDragTest, OnlyTheWhiteBalanceAndCurveArmsTakeThePress) {
  for (const CanvasArm arm : session::allCanvasArms) {
    session.arm(arm);
    EXPECT_EQ(drag.claimsPress(), arm == CanvasArm::WbPick || arm == CanvasArm::CurveTarget) << int(arm);
  }
}

TEST_F(CanvasDragTest, WhiteBalanceClickPicksAtTheClampedPointAndDisarms) {
  struct Case {
    const char *name;
    QPointF click;
    QPointF picked;
  };
  // The photo is 600 × 400 at 100, 50, so the click at 400, 150 gives 300/600 and 100/400, or 0.5
  // and 0.25. At 20, 250 the x falls left of the photo and becomes 0, while y stays 200/400.
  const Case cases[] = {{"inside", {400, 150}, {0.5, 0.25}},
                        {"surround left", {20, 250}, {0, 0.5}},
                        {"surround below right", {900, 600}, {1, 1}}};
  for (const Case &c : cases) {
    // A pick disarms, so every row arms again. Clearing the spy makes the count of 1 below stand
    // for this click alone.
    session.arm(CanvasArm::WbPick);
    picks.clear();
    drag.press(c.click);
    drag.release(c.click);
    ASSERT_EQ(picks.size(), 1) << c.name;
    EXPECT_EQ(picks[0][0].toPointF(), c.picked) << c.name;
    EXPECT_EQ(session.viewport().arm(), CanvasArm::None) << c.name;
  }
}

TEST_F(CanvasDragTest, CollapsedPhotoPicksNothingAndStaysArmed) {
  session.arm(CanvasArm::WbPick);
  // A side of 1 is too small for a usable photo, although the click lies on its left edge. With no
  // pick made, the arm stays for another try.
  displayed = QRectF(400, 50, 1, 400);
  drag.press({400, 100});
  drag.release({400, 100});
  EXPECT_TRUE(picks.isEmpty());
  EXPECT_EQ(session.viewport().arm(), CanvasArm::WbPick);
}

TEST_F(CanvasDragTest, CurveTargetMeasuresTheDisplayedHeightFromTheClampedStart) {
  session.arm(CanvasArm::CurveTarget);
  // The start clamps to 0, 1, the photo's bottom-left corner, and every report carries that point,
  // not the pointer's current one.
  drag.press({40, 450});  // in the surround left of the bottom edge
  drag.move({40, 50});
  drag.move({40, 850});
  // The press itself reports a change of 0, hence three reports for two moves. The loop below
  // indexes them, so a wrong count must end the test here.
  ASSERT_EQ(moves.size(), 3);
  // Changes are measured from the press, not from the previous move, with up as positive. From y
  // 450 to 50 is 400 up over a height of 400, or 1. At 850 the pointer is 400 below the photo and
  // gives -1, so it is not clamped as the start is.
  const double expected[] = {0.0, 1.0, -1.0};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(moves[i][0].toPointF(), QPointF(0, 1)) << i;
    EXPECT_DOUBLE_EQ(moves[i][1].toDouble(), expected[i]) << i;
  }
  // The photo collapses meanwhile: no more changes, but the drag still ends
  // so its step is recorded, and the arm stays for the next drag.
  displayed = QRectF(100, 50, 600, 0.5);
  drag.move({40, 60});
  drag.release({40, 60});
  EXPECT_EQ(moves.size(), 3);
  EXPECT_EQ(ends.size(), 1);
  EXPECT_EQ(session.viewport().arm(), CanvasArm::CurveTarget);
  EXPECT_TRUE(picks.isEmpty());
}

TEST(CanvasGeometryTest, NormalizedPointsAreClampedToThePhoto) {
  const QRectF photo(10, 20, 200, 100);
  // 100 of 200 across and 50 of 100 down give the middle.
  EXPECT_EQ(clampedNormalizedPoint({110, 70}, photo), QPointF(0.5, 0.5));
  EXPECT_EQ(clampedNormalizedPoint({-50, 500}, photo), QPointF(0, 1));
  // A side of exactly 1 is refused and 1.5 is accepted, the limit that the collapsed photo in the
  // drag tests relies on.
  EXPECT_FALSE(isUsableImageRect(QRectF(0, 0, 1, 100)));
  EXPECT_TRUE(isUsableImageRect(QRectF(0, 0, 1.5, 1.5)));
}

// Adds an opened photo and a canvas size to the drag fixture, so that the session has something to
// render. The constructor waits for the opening render, which would otherwise be counted as a
// reaction to the first tool change.
class DestinationChangeTest : public CanvasDragTest {
 protected:
  DestinationChangeTest() {
    const QString path = QStringLiteral("/photos/a.jpg");
    session.beginOpen(path);
    session.loadPhoto(engine->open(path).result().value(), path, {});
    session.updateCanvasSize({1200, 800});
    EXPECT_TRUE(settled());
  }

  bool settled() {
    return vornel::test::runEventLoopUntil([&] { return !session.isRendering(); }, 30000);
  }
  // Adds up both kinds of request the mock records, so a new frame counts whichever way the
  // session asks for it. Only the difference between two readings means anything.
  qsizetype renders() const { return engine->renderRawRequests().size() + engine->presentRequests.size(); }
};

TEST_F(DestinationChangeTest, CropReframesAndToolsEndComparisons) {
  struct Case {
    EditorDestination destination;
    bool keepsFraming;
    bool keepsComparisons;
  };
  // Crop resets the framing and ends the comparisons, Masks and Heal end only the comparisons, and
  // Edit and Presets leave both alone.
  const Case cases[] = {{EditorDestination::Crop, false, false},
                        {EditorDestination::Masks, true, false},
                        {EditorDestination::Heal, true, false},
                        {EditorDestination::Edit, true, true},
                        {EditorDestination::Presets, true, true}};
  session::ViewportState &view = session.viewport();
  for (const Case &c : cases) {
    // Each row starts from Edit and sets its own zoom, pan and comparisons, since the row before
    // may have reset them.
    session.go(EditorDestination::Edit);
    session.setZoomScale(3);
    session.panViewport({40, -30}, false);
    // The expected pan is read back from the view, so the check does not assume that the session
    // took the requested offset unchanged.
    const QPointF pan = view.panOffset();
    view.setShowBefore(true);
    view.setSplitFraction(0.4);
    // The setup's own renders must finish before they are counted, or one of them could satisfy
    // the wait at the end of the loop.
    ASSERT_TRUE(settled());
    const qsizetype before = renders();

    session.go(c.destination);
    applyDestinationChange(session, c.destination);
    EXPECT_EQ(view.zoomScale(), c.keepsFraming ? 3 : 0) << int(c.destination);
    EXPECT_EQ(view.panOffset(), c.keepsFraming ? pan : QPointF()) << int(c.destination);
    EXPECT_EQ(view.showBefore(), c.keepsComparisons) << int(c.destination);
    EXPECT_EQ(view.splitFraction(), c.keepsComparisons ? 0.4 : -1) << int(c.destination);
    // Every destination must lead to a new request, even Edit, where neither the tool nor the
    // framing changes.
    EXPECT_TRUE(vornel::test::runEventLoopUntil([&] { return renders() > before; }, 30000)) << int(c.destination);
  }
}

}  // namespace
}  // namespace vornel::develop
