// The mask overlay's painted brush strokes offscreen: the finished strokes
// come from a cached picture, which must follow every change a fresh
// overlay would draw differently, and the stroke being painted shows before
// the drag ends.

#include "develop/views/mask_overlay_view.h"
#include "inspector_fixture.h"
#include "qt_event_loop.h"

#include <QApplication>
#include <QTest>

#include <functional>

namespace vornel::develop {
namespace {

class MaskOverlayViewTest : public test::InspectorFixture {
 protected:
  MaskOverlayViewTest() {
    session.go(bridge::EditorDestination::Masks);
    session.addMask(QStringLiteral("brush"));
    session.setBrushSize(0.08);
    stroke({0.2, 0.3}, {0.7, 0.35});
    stroke({0.3, 0.7}, {0.6, 0.6});
    overlay.resize(canvasSize);
    // The canvas host tells the session its size; a pan is kept within it.
    session.updateCanvasSize(QSizeF(canvasSize));
    overlay.show();
    settle();
  }

  static void settle() { vornel::test::runEventLoopFor(20); }

  void stroke(QPointF from, QPointF to) {
    session.beginBrushStroke(from);
    session.appendBrushPoint((from + to) / 2);
    session.appendBrushPoint(to);
    session.endBrushStroke();
  }

  // What an overlay that never painted before draws now.
  QImage freshPicture() {
    MaskOverlayView fresh(session);
    fresh.resize(overlay.size());
    return fresh.grab().toImage();
  }

  QSize canvasSize{480, 320};
  MaskOverlayView overlay{session};
};

TEST_F(MaskOverlayViewTest, TheStrokePictureFollowsEveryChangeThatMovesOrAltersTheStrokes) {
  struct Case {
    const char *change;
    std::function<void()> apply;
  };
  const Case cases[] = {
      {"a stroke added",
       [&] {
         stroke({0.1, 0.1}, {0.9, 0.15});
       }},
      {"a stroke undone", [&] { session.undo(); }},
      {"a stroke turned to erasing",
       [&] { session.updateSelectedMask(true, [](bridge::LocalMaskM &m) { m.brush.strokes[0].erase = true; }); }},
      {"a stroke moved in place",
       [&] { session.updateSelectedMask(true, [](bridge::LocalMaskM &m) { m.brush.strokes[0].pts[1] = 0.5; }); }},
      {"another brush mask selected", [&] { session.addMask(QStringLiteral("brush")); }},
      {"the first mask selected again", [&] { session.selectMask(0); }},
      {"zoomed in", [&] { session.setZoomScale(2); }},
      {"panned", [&] { session.panViewport(QPointF(-60, 25), false); }},
      {"back to fit", [&] { session.zoomFit(); }},
      {"the canvas resized",
       [&] {
         overlay.resize(360, 300);
         session.updateCanvasSize(QSizeF(360, 300));
       }},
  };
  QImage before = overlay.grab().toImage();
  for (const Case &c : cases) {
    c.apply();
    settle();
    const QImage now = overlay.grab().toImage();
    EXPECT_NE(now, before) << c.change;
    EXPECT_EQ(now, freshPicture()) << c.change;
    before = now;
  }
}

TEST_F(MaskOverlayViewTest, TheStrokeBeingPaintedShowsBeforeTheDragEndsAndStaysAfterIt) {
  const QRectF photo = overlay.canvasMap().rect();
  const QPoint from = (photo.topLeft() + QPointF(photo.width() * 0.15, photo.height() * 0.85)).toPoint();
  const QPoint to = from + QPoint(int(photo.width() / 2), 0);
  const QPoint middle = (from + to) / 2;
  const auto colourAt = [&](QPoint at) { return overlay.grab().toImage().pixelColor(at); };
  const QColor bare = colourAt(middle);

  QTest::mousePress(&overlay, Qt::LeftButton, {}, from);
  QTest::mouseMove(&overlay, to);
  EXPECT_NE(colourAt(middle), bare);
  QTest::mouseRelease(&overlay, Qt::LeftButton, {}, to);
  ASSERT_EQ(session.selectedMask()->brush.strokes.size(), 3);
  // Without the cursor ring, which a fresh overlay has no pointer for.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&overlay, &leave);
  const QImage after = overlay.grab().toImage();
  EXPECT_NE(after.pixelColor(middle), bare);
  EXPECT_EQ(after, freshPicture());
}

}  // namespace
}  // namespace vornel::develop
