#include "session/viewport_physics.h"

#include <gtest/gtest.h>

namespace vornel::session {
namespace {

namespace VP = ViewportPhysics;

TEST(ViewportPhysicsTest, InsetFollowsTheShorterSideWithinItsBounds) {
  struct Case {
    QSizeF canvas;
    double inset;
  };
  const Case cases[] = {{{1200, 800}, 20}, {{300, 200}, 16}, {{3000, 2500}, 48}, {{1, 500}, 0}, {{0, 0}, 0}};
  for (const Case &c : cases) EXPECT_DOUBLE_EQ(VP::computedInset(c.canvas), c.inset) << c.canvas.width();
}

TEST(ViewportPhysicsTest, FittedAndDisplayedRectangles) {
  const QSizeF canvas(1200, 800);
  const double inset = VP::computedInset(canvas);
  EXPECT_EQ(VP::fittedImageRect(6000, 4000, canvas, inset), QRectF(30, 20, 1140, 760));
  // At fit the pan is ignored.
  EXPECT_EQ(VP::displayedImageRect(6000, 4000, canvas, inset, 0, {50, 50}), QRectF(30, 20, 1140, 760));
  // Zoomed about the centre, then moved by the pan.
  EXPECT_EQ(VP::displayedImageRect(6000, 4000, canvas, inset, 2, {10, -5}), QRectF(-540 + 10, -360 - 5, 2280, 1520));
  // An unusable canvas or photo has no rectangle at all.
  EXPECT_TRUE(VP::fittedImageRect(6000, 4000, {1, 500}, 0).isNull());
  EXPECT_TRUE(VP::fittedImageRect(0, 4000, canvas, inset).isNull());
  EXPECT_EQ(VP::anchoredPan(1, 2, {5, 5}, {10, 10}, 6000, 4000, {1, 500}, 0), QPointF(0, 0));
}

TEST(ViewportPhysicsTest, PanLimitsClampAndRubberBand) {
  // A 1000 × 1000 photo fitted to 950 × 950 inside a 1000 × 1000 canvas (inset
  // 25): zoomed to about 1.2632 it overhangs the canvas by 100 on each side,
  // and a pan as far as that brings its edge onto the canvas's edge.
  const QSizeF canvas(1000, 1000);
  const double inset = VP::computedInset(canvas);
  const double zoom = (1000.0 + 200.0) / 950.0;
  const QPointF limit = VP::panLimits(1000, 1000, canvas, inset, zoom);
  ASSERT_NEAR(limit.x(), 100, 1e-9);
  EXPECT_NEAR(VP::displayedImageRect(1000, 1000, canvas, inset, zoom, limit).left(), 0, 1e-9);
  EXPECT_NEAR(VP::displayedImageRect(1000, 1000, canvas, inset, zoom, -limit).right(), 1000, 1e-9);
  // Larger than the area inside the inset but not than the canvas, it moves
  // within the inset: here by 25 of its 50 past that area.
  EXPECT_NEAR(VP::panLimits(1000, 1000, canvas, inset, 1000.0 / 950.0).x(), 25, 1e-9);

  struct Case {
    double pan;
    double expected;
  };
  const Case banded[] = {{150, 100 + 55 * (1 - 1 / 1.275)}, {-150, -(100 + 55 * (1 - 1 / 1.275))}, {80, 80}};
  for (const Case &c : banded)
    EXPECT_NEAR(VP::rubberBandPan({c.pan, 0}, 1000, 1000, canvas, inset, zoom).x(), c.expected, 1e-9) << c.pan;
  EXPECT_NEAR(VP::rubberBandPan({1e9, 0}, 1000, 1000, canvas, inset, zoom).x(), 155, 0.5);

  // No room: the pointer moves the photo at 0.18 of its speed.
  EXPECT_DOUBLE_EQ(VP::rubberBandPan({40, 0}, 1000, 1000, canvas, inset, 0).x(), 7.2);
  EXPECT_EQ(VP::clampPan({150, -150}, 1000, 1000, canvas, inset, zoom), QPointF(100, -100));
  EXPECT_EQ(VP::clampPan({12, 0}, 1000, 1000, canvas, inset, 0), QPointF(0, 0));
}

TEST(ViewportPhysicsTest, AnchoredZoomKeepsThePointUnderTheAnchor) {
  const QSizeF canvas(1200, 800);
  const double inset = VP::computedInset(canvas);
  const QPointF anchor(900, 300);
  const QPointF pan = VP::anchoredPan(1, 3, {0, 0}, anchor, 6000, 4000, canvas, inset);
  const QRectF before = VP::displayedImageRect(6000, 4000, canvas, inset, 1, {0, 0});
  const QRectF after = VP::displayedImageRect(6000, 4000, canvas, inset, 3, pan);
  const QPointF imagePointBefore = (anchor - before.topLeft()) / before.width();
  const QPointF imagePointAfter = (anchor - after.topLeft()) / after.width();
  EXPECT_NEAR(imagePointBefore.x(), imagePointAfter.x(), 1e-12);
  EXPECT_NEAR(imagePointBefore.y(), imagePointAfter.y(), 1e-12);
}

TEST(ViewportPhysicsTest, SplitDividerStaysOnTheVisiblePhoto) {
  const QSizeF canvas(1000, 800);
  const QRectF partlyLeft(-500, 0, 1000, 800);  // only its right half shows
  EXPECT_DOUBLE_EQ(VP::splitLogicalX(0.25, partlyLeft, canvas), 0);
  EXPECT_DOUBLE_EQ(VP::splitLogicalX(0.75, partlyLeft, canvas), 250);
  EXPECT_DOUBLE_EQ(VP::splitFraction(-100, partlyLeft, canvas), 0.5);          // the visible left edge
  EXPECT_DOUBLE_EQ(VP::splitFraction(500, {2000, 0, 500, 800}, canvas), 0.5);  // entirely off the canvas

  const QRectF whole(100, 0, 800, 800);
  EXPECT_EQ(VP::splitPhysicalX(0.5, whole, canvas, 0), 0);
  EXPECT_EQ(VP::splitPhysicalX(0.5, whole, canvas, 2000), 1000);
  EXPECT_EQ(VP::splitPhysicalX(0, {100.5, 0, 800, 800}, canvas, 1000), 101);  // halves round away from zero
}

}  // namespace
}  // namespace vornel::session
