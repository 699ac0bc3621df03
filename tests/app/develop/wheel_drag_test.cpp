// Dragging a colour wheel's puck and a luminance strip's thumb.

#include "develop/wheel_drag.h"

#include <gtest/gtest.h>

namespace vornel::develop {
namespace {

// The radius is 48, so the travels of 500 end far outside the disc and those of 1 to 30 stay small
// against it.
constexpr double kDiameter = 96;

TEST(WheelDragTest, LeavingTheDiscKeepsFullAmountWhileTheHueFollows) {
  WheelDrag drag;
  // No amount means the puck sits in the centre, so the direction of the travel alone gives the
  // hue: right is 90, down is 180.
  const WheelDrag::Value start{0, 0};
  const WheelDrag::Value right = drag.changed(start, QPointF(500, 0), kDiameter, false, false);
  EXPECT_NEAR(right.hue, 90, 1e-9);
  EXPECT_EQ(right.sat, 1);
  const WheelDrag::Value down = drag.changed(right, QPointF(0, 500), kDiameter, false, false);
  EXPECT_NEAR(down.hue, 180, 1e-9) << "measured from the anchor, not the last value";
  EXPECT_EQ(down.sat, 1);
}

TEST(WheelDragTest, ThePressIsTheFirstChangeAndMovesNothing) {
  // The first start has no amount. Its puck is in the centre, where the position carries no hue,
  // so the 210 has to be kept from the start value.
  for (const WheelDrag::Value start : {WheelDrag::Value{210, 0}, WheelDrag::Value{30, 0.4}}) {
    WheelDrag drag;
    const WheelDrag::Value pressed = drag.changed(start, QPointF(0, 0), kDiameter, false, false);
    EXPECT_NEAR(pressed.hue, start.hue, 1e-9);
    EXPECT_NEAR(pressed.sat, start.sat, 1e-12);
    EXPECT_TRUE(drag.isDragging());
  }
}

TEST(WheelDragTest, ShiftRescalesTheWholeMovementFromTheAnchor) {
  const QPointF travel(10, 0);
  WheelDrag plain, fine;
  const double coarse = plain.changed({90, 0}, travel, kDiameter, false, false).sat;
  // Plain travel counts 0.6 and fine travel 0.09, so the same 10 points give 0.15 of the coarse
  // amount.
  EXPECT_NEAR(fine.changed({90, 0}, travel, kDiameter, true, false).sat, coarse * 0.09 / 0.6, 1e-12);
  // The same drag goes on without Shift and lands on the coarse amount. The factor therefore
  // applies to the whole travel from the anchor and not to each part as it was made.
  EXPECT_NEAR(fine.changed({90, 0}, travel, kDiameter, false, false).sat, coarse, 1e-12);
}

TEST(WheelDragTest, AnAltDragHoldsTheAxisItsMovementLeavesAlone) {
  WheelDrag drag;
  const WheelDrag::Value anchor{90, 0.5};
  // A small movement locks nothing yet: both values move.
  const WheelDrag::Value small = drag.changed(anchor, QPointF(1, 0), kDiameter, false, true);
  EXPECT_GT(small.sat, anchor.sat);
  // Moving around the rim keeps the amount; the lock then holds.
  const WheelDrag::Value around = drag.changed(anchor, QPointF(0, 30), kDiameter, false, true);
  EXPECT_EQ(around.sat, anchor.sat);
  EXPECT_GT(around.hue, anchor.hue);
  // Without the lock 20 points to the right would raise the amount, as the last check here shows;
  // the axis chosen by the earlier movement still holds it.
  const WheelDrag::Value outward = drag.changed(anchor, QPointF(20, 0), kDiameter, false, true);
  EXPECT_EQ(outward.sat, anchor.sat);
  // Releasing Alt frees both.
  EXPECT_GT(drag.changed(anchor, QPointF(20, 0), kDiameter, false, false).sat, anchor.sat);
  drag.ended();
  EXPECT_FALSE(drag.isDragging());
}

TEST(StripDragTest, MovesFromItsAnchorClampedAndIgnoresAStripWithoutWidth) {
  StripDrag drag;
  EXPECT_NEAR(*drag.changed(0, 50, 100, false), 0.6, 1e-12);
  // The 0.6 passed in is ignored because the drag is already under way: half the width in fine
  // steps is 0.09, counted from 0 and not from 0.6.
  EXPECT_NEAR(*drag.changed(0.6, 50, 100, true), 0.09, 1e-12) << "from the anchor 0";
  EXPECT_EQ(*drag.changed(0, 1000, 100, false), 1);
  drag.ended();
  // No value comes back for a width of 0, as the travel cannot be turned into a fraction of it.
  EXPECT_FALSE(drag.changed(0.3, 10, 0, false));
}

}  // namespace
}  // namespace vornel::develop
