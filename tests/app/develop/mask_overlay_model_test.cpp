// The local-mask editor on the canvas without its widget, on a session over
// the mock engine. The 600 × 400 photo lies at 100…700 × 50…450 on the
// canvas, a point a pixel. Masks are stored between the pixel centres, so
// one mask unit is 599 points across and 399 down, from the first pixels'
// centres at (100.5, 50.5). A new mask sits at the centre (400, 250) with
// radii 0.32: its x handle near (592, 250), its y handle near (400, 378).

#include "bridge/mock_engine.h"
#include "develop/mask_overlay_model.h"
#include "kit/timing.h"
#include "qt_event_loop.h"
#include "session/edit_session.h"
#include "session/viewport_physics.h"
#include "session/viewport_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace vornel::develop {
namespace {

using bridge::LocalMaskM;
using session::CanvasArm;

class MaskOverlayModelTest : public ::testing::Test {
 protected:
  MaskOverlayModelTest() {
    vornel::test::ensureCoreApplication();
    const QString path = QStringLiteral("/photos/a.jpg");
    session.beginOpen(path);
    session.loadPhoto(engine->open(path).result().value(), path, {});
  }
  // A press, the moves, the release: the press is the first change.
  void drag(QPointF from, const QList<QPointF> &moves) {
    model.dragChanged(from, from, r);
    for (QPointF to : moves) model.dragChanged(from, to, r);
    model.dragEnded(moves.isEmpty() ? from : moves.last(), r);
  }
  void drag(QPointF from, QPointF to) { drag(from, QList<QPointF>{to}); }
  const LocalMaskM &mask() const { return session.doc().masks[*session.doc().selectedMaskIndex]; }
  QString lastLabel() const { return session.history().back().label(); }
  // The canvas point at `scale` of the ellipse's radii, halfway between its
  // axes, clear of both handles.
  QPointF alongDiagonal(const LocalMaskM &m, double scale) const {
    const double c = std::cos(std::numbers::pi / 4);
    return r.canvasAt({m.radial.cx + scale * m.radial.rx * c, m.radial.cy + scale * m.radial.ry * c});
  }

  std::shared_ptr<bridge::MockEngine> engine = std::make_shared<bridge::MockEngine>();
  session::EditSession session{engine, {}};
  MaskOverlayModel model{session};
  session::CanvasMap r{session::CropMapping({}, QSize(600, 400)), QRectF(100, 50, 600, 400)};
};

TEST_F(MaskOverlayModelTest, ARadialPressGrabsAHandleBeforeTheInsideAndMissesPan) {
  session.addMask(QStringLiteral("radial"));
  const LocalMaskM fresh = mask();
  struct Case {
    QPointF press;
    MaskHandle handle;
  };
  const Case cases[] = {
      {{580, 250}, MaskHandle::EdgeX},  // 12 points in from the x handle, inside the ellipse
      {{400, 366}, MaskHandle::EdgeY},
      {{400, 250}, MaskHandle::Move},
      {alongDiagonal(fresh, 1.04), MaskHandle::Move},  // the ellipse reaches a little further
      {alongDiagonal(fresh, 1.06), MaskHandle::Pan},
  };
  for (const Case &c : cases)
    EXPECT_EQ(MaskOverlayModel::hitTest(fresh, c.press, r), c.handle) << c.press.x() << "," << c.press.y();

  // A zero radius neither divides by zero nor grabs the inside.
  LocalMaskM flat = fresh;
  flat.radial.rx = flat.radial.ry = 0;
  EXPECT_EQ(MaskOverlayModel::hitTest(flat, {450, 300}, r), MaskHandle::Pan);
}

TEST_F(MaskOverlayModelTest, RadialDragsFollowTheHandlesOwnAxisAndRecordOneStep) {
  session.addMask(QStringLiteral("radial"));
  const qsizetype steps = session.history().size();
  drag({580, 250}, {400, 250});  // the x handle into the centre
  EXPECT_EQ(mask().radial.rx, MaskOverlayModel::minRadius);
  EXPECT_EQ(mask().radial.ry, 0.32);
  EXPECT_EQ(session.history().size(), steps + 1);
  EXPECT_EQ(lastLabel(), "Mask");

  // Turned a quarter: the x handle points down the photo, so only vertical
  // travel changes the x radius.
  session.updateSelectedMask(true, [](LocalMaskM &m) {
    m.radial.rx = 0.32;
    m.radial.rot = 90;
  });
  const QPointF handle = r.canvasAt({0.5, 0.5 + 0.32});
  EXPECT_EQ(MaskOverlayModel::hitTest(mask(), handle, r), MaskHandle::EdgeX);
  drag(handle, {handle + QPointF(150, 0), QPointF(400 + 150, 250 + 0.1 * 400)});
  EXPECT_NEAR(mask().radial.rx, 0.1 * 400 / 399, 1e-9);
  EXPECT_EQ(mask().radial.rot, 90);

  drag({400, 250}, {2000, 260});  // the centre stops at the border
  EXPECT_EQ(mask().radial.cx, 1);
  EXPECT_NEAR(mask().radial.cy, 0.5 + 10.0 / 399, 1e-9);
}

TEST_F(MaskOverlayModelTest, LinearEndsStopAtTheBorderEachByItselfAndTheFirstEndWinsWhenClose) {
  session.addMask(QStringLiteral("linear"));  // (0.5, 0.15) to (0.5, 0.85)
  drag({400, 250}, {400 + 0.7 * 600, 250});   // the segment, far right
  EXPECT_EQ(mask().linear.x2, 1);
  EXPECT_EQ(mask().linear.x1, 1);
  drag({700, 250}, {700 - 0.3 * 600, 250});
  EXPECT_NEAR(mask().linear.x1, 1 - 0.3 * 600 / 599, 1e-9);  // each end moved from where it stood
  EXPECT_NEAR(mask().linear.x2, 1 - 0.3 * 600 / 599, 1e-9);

  session.updateSelectedMask(true, [](LocalMaskM &m) { m.linear = {.x1 = 0.4, .y1 = 0.5, .x2 = 0.8, .y2 = 0.5}; });
  drag({400, 250}, {600, 250});  // x1 0.4 → 0.73…, x2 would pass 1
  EXPECT_NEAR(mask().linear.x1, 0.4 + 200.0 / 599, 1e-9);
  EXPECT_EQ(mask().linear.x2, 1);

  session.updateSelectedMask(true, [](LocalMaskM &m) { m.linear = {.x1 = 0.5, .y1 = 0.5, .x2 = 0.52, .y2 = 0.5}; });
  EXPECT_EQ(MaskOverlayModel::hitTest(mask(), {406, 250}, r), MaskHandle::P1);  // within 16 of both
  EXPECT_EQ(MaskOverlayModel::hitTest(mask(), {425, 250}, r), MaskHandle::P2);
  EXPECT_EQ(MaskOverlayModel::hitTest(mask(), {500, 250}, r), MaskHandle::Pan);
  drag({425, 250}, {-50, 1000});
  EXPECT_EQ(mask().linear.x2, 0);
  EXPECT_EQ(mask().linear.y2, 1);
  EXPECT_EQ(mask().linear.x1, 0.5);
}

TEST_F(MaskOverlayModelTest, PaintingAppendsEveryReportedPointAndEndsWithOneBrushStep) {
  session.addMask(QStringLiteral("brush"));
  session.setBrushSize(0.1);
  session.setBrushErase(true);
  const qsizetype steps = session.history().size();
  model.dragChanged({160, 90}, {160, 90}, r);
  model.dragChanged({160, 90}, {220, 90}, r);
  EXPECT_EQ(model.hoverPoint(), QPointF(220, 90));
  model.dragChanged({160, 90}, {2000, 90}, r);  // beyond the photo: its edge
  ASSERT_EQ(mask().brush.strokes.size(), 1);
  const bridge::BrushStrokeM stroke = mask().brush.strokes[0];
  const double x = 59.5 / 599, y = 39.5 / 399;  // the pixel centres a tenth in
  EXPECT_EQ(stroke.pts, (QList<double>{x, y, x, y, 119.5 / 599, y, 1, y}));
  EXPECT_EQ(stroke.size, 0.1);
  EXPECT_TRUE(stroke.erase);
  EXPECT_EQ(session.history().size(), steps);  // nothing recorded mid-stroke
  model.dragEnded({2000, 90}, r);
  EXPECT_EQ(session.history().size(), steps + 1);
  EXPECT_EQ(lastLabel(), "Brush");
  EXPECT_FALSE(session.hasPendingCommit());

  const QList<BrushStrokeOnScreen> drawn = MaskOverlayModel::brushOnScreen(mask().brush, r);
  ASSERT_EQ(drawn.size(), 1);
  EXPECT_EQ(drawn[0].points.size(), 4);
  EXPECT_DOUBLE_EQ(drawn[0].width, 0.1 * 400);
  bridge::BrushMaskM odd;
  odd.strokes = {{.pts = {0.5}}, {.pts = {0.5, 0.5, 0.7}}};
  const QList<BrushStrokeOnScreen> dots = MaskOverlayModel::brushOnScreen(odd, r);
  ASSERT_EQ(dots.size(), 1);  // a lone number is no point; a trailing one is ignored
  EXPECT_EQ(dots[0].points, QPolygonF({QPointF(400, 250)}));
}

// The pointer resting in mid-gesture, far longer than the coalescing delay,
// still leaves one step per stroke or drag.
TEST_F(MaskOverlayModelTest, APauseInAGestureRecordsNothingUntilItsEnd) {
  const kit::AcceleratedTiming fast{100};
  const kit::ScopedTimingSource timing{fast};
  const int longPauseMs = 20 * kit::timerIntervalMs(session::EditSession::coalescedCommitDelay);
  struct Case {
    const char *kind;
    QPointF from;
    const char *label;
  };
  for (const Case &c : {Case{"brush", {160, 90}, "Brush"}, Case{"radial", {400, 250}, "Mask"}}) {
    session.addMask(QString::fromLatin1(c.kind));
    const qsizetype steps = session.history().size();
    model.dragChanged(c.from, c.from, r);
    for (int i = 1; i <= 3; ++i) {
      model.dragChanged(c.from, c.from + QPointF(20 * i, 10 * i), r);
      vornel::test::runEventLoopFor(longPauseMs);
      EXPECT_EQ(session.history().size(), steps) << c.kind << " pause " << i;
    }
    model.dragEnded(c.from + QPointF(60, 30), r);
    EXPECT_EQ(session.history().size(), steps + 1) << c.kind;
    EXPECT_EQ(lastLabel(), QString::fromLatin1(c.label)) << c.kind;
    vornel::test::runEventLoopFor(longPauseMs);
    EXPECT_EQ(session.history().size(), steps + 1) << c.kind;
    EXPECT_FALSE(session.hasPendingCommit()) << c.kind;
  }
}

TEST_F(MaskOverlayModelTest, HoverShowsTheRingOnlyOverABrushMaskWithNoPickArmed) {
  session.addMask(QStringLiteral("radial"));
  model.hover(QPointF(300, 300));
  EXPECT_FALSE(model.hoverPoint());
  session.addMask(QStringLiteral("brush"));
  model.hover(QPointF(300, 300));
  EXPECT_EQ(model.hoverPoint(), QPointF(300, 300));
  session.arm(CanvasArm::MaskColorPick);
  model.hover(QPointF(310, 300));
  EXPECT_FALSE(model.hoverPoint());
  session.arm(CanvasArm::None);
  model.hover(std::nullopt);
  EXPECT_FALSE(model.hoverPoint());
}

TEST_F(MaskOverlayModelTest, WithThePickArmedADragChangesNothingAndTheReleasePicksAtTheNearestPhotoPoint) {
  session.addMask(QStringLiteral("radial"));
  session.arm(CanvasArm::MaskColorPick);
  const LocalMaskM before = mask();
  const qsizetype steps = session.history().size();
  model.dragChanged({400, 250}, {400, 250}, r);
  model.dragChanged({400, 250}, {500, 300}, r);
  EXPECT_EQ(mask(), before);
  model.dragEnded({760, 200}, r);  // right of the photo
  ASSERT_TRUE(vornel::test::runEventLoopUntil([&] { return !session.viewport().maskColorPickActive(); }, 30000));
  ASSERT_EQ(engine->samplePoints().size(), 1);
  EXPECT_EQ(engine->samplePoints()[0], QPointF(1, 0.375));
  EXPECT_TRUE(mask().colorRange.on);
  EXPECT_EQ(session.history().size(), steps + 1);
  EXPECT_EQ(lastLabel(), "Mask Colour Range");

  // A canvas too small to measure against picks nothing.
  session.arm(CanvasArm::MaskColorPick);
  const session::CanvasMap collapsed(session::CropMapping({}, QSize(600, 400)), QRectF(0, 0, 1, 1));
  model.dragChanged({0, 0}, {0, 0}, collapsed);
  model.dragEnded({0, 0}, collapsed);
  EXPECT_EQ(engine->samplePoints().size(), 1);
  EXPECT_EQ(model.dragHandle(), MaskHandle::None);
}

TEST_F(MaskOverlayModelTest, AMissPansAZoomedViewAndSettlesButDoesNothingAtFit) {
  session.addMask(QStringLiteral("radial"));
  const LocalMaskM before = mask();
  drag({120, 60}, {300, 60});
  EXPECT_EQ(session.viewport().panOffset(), QPointF());
  EXPECT_EQ(mask(), before);

  session.updateCanvasSize({800, 500});
  session.setZoomScale(2);
  const QPointF limits = session::ViewportPhysics::panLimits(session.photoWidth(), session.photoHeight(), {800, 500},
                                                             session.displayInset(), 2);
  ASSERT_GT(limits.x(), 0);
  model.dragChanged({120, 60}, {120, 60}, r);
  model.dragChanged({120, 60}, {4000, 60}, r);
  EXPECT_GT(session.viewport().panOffset().x(), limits.x());  // rubber-banded past the limit
  model.dragEnded({4000, 60}, r);
  EXPECT_DOUBLE_EQ(session.viewport().panOffset().x(), limits.x());
  EXPECT_EQ(mask(), before);
}

TEST_F(MaskOverlayModelTest, TheSpokenTextsNameTheMaskAndItsGeometry) {
  EXPECT_EQ(MaskOverlayModel::accessibilityName(std::nullopt), "No mask selected");
  EXPECT_EQ(MaskOverlayModel::accessibilityValue(std::nullopt, 0.18), "Select a mask in the Masks panel");
  session.addMask(QStringLiteral("radial"));
  EXPECT_EQ(MaskOverlayModel::accessibilityName(mask()), "Selected radial mask");
  EXPECT_EQ(MaskOverlayModel::accessibilityValue(mask(), 0.18), "centre 50, 50 percent, radius 32 by 32 percent");

  LocalMaskM linear;
  linear.kind = QStringLiteral("linear");
  linear.linear = {.x1 = 0.125, .y1 = 0.5, .x2 = 0.875, .y2 = std::nan("")};
  EXPECT_EQ(MaskOverlayModel::accessibilityValue(linear, 0.18), "from 13, 50 to 88, \u2014 percent");
  LocalMaskM brush;
  brush.kind = QStringLiteral("brush");
  brush.brush.strokes = {{}, {}};
  EXPECT_EQ(MaskOverlayModel::accessibilityValue(brush, 0.25), "2 strokes, brush size 25 percent");
  LocalMaskM other;
  other.kind = QStringLiteral("gradient");
  EXPECT_EQ(MaskOverlayModel::accessibilityName(other), "Selected gradient mask");
  EXPECT_TRUE(MaskOverlayModel::accessibilityValue(other, 0.18).startsWith("centre 50, 50 percent"));
}

TEST_F(MaskOverlayModelTest, TheDrawnShapesSitWhereThePhotoShowsThem) {
  bridge::RadialGeomM radial{.cx = 0.5, .cy = 0.5, .rx = 0.25, .ry = 0.5, .rot = 0, .feather = 0.5};
  const RadialOnScreen shape = MaskOverlayModel::radialOnScreen(radial, r);
  ASSERT_EQ(shape.outline.size(), MaskOverlayModel::ellipseSegments + 1);
  // Three quarters across the centres, to the last row's centre.
  EXPECT_EQ(shape.outline.first(), QPointF(100.5 + 0.75 * 599, 250));
  EXPECT_NEAR(shape.outline[12].y(), 449.5, 1e-9);
  ASSERT_TRUE(shape.featherRing);
  EXPECT_EQ(shape.featherRing->first(), QPointF(100.5 + 0.625 * 599, 250));
  radial.feather = 0.0005;
  EXPECT_FALSE(MaskOverlayModel::radialOnScreen(radial, r).featherRing);

  const LinearOnScreen linear = MaskOverlayModel::linearOnScreen({.x1 = 0, .y1 = 0.5, .x2 = 1, .y2 = 0.5}, r);
  EXPECT_EQ(linear.p1, QPointF(100.5, 250));
  // Perpendicular guides as long as the photo's longer side each way.
  EXPECT_EQ(linear.guide2, QLineF(699.5, 250 - 1.5 * 399, 699.5, 250 + 1.5 * 399));
}

// Turned a quarter, the 600 × 400 photo shows as a portrait picture of
// 400 × 600 pixels, drawn at two pixels a point. What is stored across the
// frame is drawn down the canvas, and each tool stores the mask point
// under the pointer.
TEST_F(MaskOverlayModelTest, OnATurnedPhotoShapesAreDrawnTurnedAndDragsLandUnderThePointer) {
  const session::CanvasMap turned(session::CropMapping(bridge::CropM{.rotateQuarters = 1}, QSize(600, 400)),
                                  QRectF(100, 50, 200, 300));
  const QRectF outline =
      MaskOverlayModel::radialOnScreen({.cx = 0.5, .cy = 0.5, .rx = 0.3, .ry = 0.1, .rot = 0, .feather = 0.5}, turned)
          .outline.boundingRect();
  EXPECT_NEAR(outline.height(), 2 * 0.3 * 600 / 2, 0.5);
  EXPECT_NEAR(outline.width(), 2 * 0.1 * 400 / 2, 0.5);

  session.addMask(QStringLiteral("linear"));
  const QPointF p1 = MaskOverlayModel::linearOnScreen(mask().linear, turned).p1;
  const QPointF to(150, 100);
  model.dragChanged(p1, p1, turned);
  model.dragChanged(p1, to, turned);
  model.dragEnded(to, turned);
  EXPECT_NEAR(mask().linear.x1, turned.maskPointAt(to).x(), 1e-9);
  EXPECT_NEAR(mask().linear.y1, turned.maskPointAt(to).y(), 1e-9);
  EXPECT_LT(QLineF(MaskOverlayModel::linearOnScreen(mask().linear, turned).p1, to).length(), 1e-6);

  session.addMask(QStringLiteral("brush"));
  model.dragChanged({120, 80}, {120, 80}, turned);
  model.dragChanged({120, 80}, {260, 300}, turned);
  model.dragEnded({260, 300}, turned);
  ASSERT_EQ(mask().brush.strokes.size(), 1);
  const QList<BrushStrokeOnScreen> strokes = MaskOverlayModel::brushOnScreen(mask().brush, turned);
  ASSERT_EQ(strokes.size(), 1);
  EXPECT_LT(QLineF(strokes[0].points.first(), {120, 80}).length(), 1e-6);
  EXPECT_LT(QLineF(strokes[0].points.last(), {260, 300}).length(), 1e-6);
  // Picture (0.1, 0.1) of the turned frame came from (0.1, 0.9) of the
  // frame, pixels (60, 360) of the photo: centres 59.5 and 359.5 in.
  EXPECT_NEAR(mask().brush.strokes[0].pts[0], 59.5 / 599, 1e-9);
  EXPECT_NEAR(mask().brush.strokes[0].pts[1], 359.5 / 399, 1e-9);
}

}  // namespace
}  // namespace vornel::develop
