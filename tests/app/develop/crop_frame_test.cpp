// The crop frame on a fitted photo at 100…700 × 50…450: one image unit is 600
// points across and 400 down.

#include "document/crop_fit.h"
#include "develop/crop_frame.h"
#include "develop/overlay_geometry.h"

#include <gtest/gtest.h>

namespace vornel::develop {
namespace {

using bridge::CropM;

const QRectF r{100, 50, 600, 400};

void expectNear(QPointF a, QPointF b, const char *what) {
  EXPECT_NEAR(a.x(), b.x(), 1e-9) << what;
  EXPECT_NEAR(a.y(), b.y(), 1e-9) << what;
}

TEST(CropFrame, APressGrabsACornerBeforeAnEdgeAndTheMoveAreaIsTheFrameGrownBy16) {
  // The frame lies at 250…550 × 150…350.
  const CropFrame frame = CropFrame::of(CropM{.x = 0.25, .y = 0.25, .w = 0.5, .h = 0.5}, r);
  struct Case {
    QPointF press;
    CropHandle handle;
  };
  // Corners win where an edge is in reach too: 255, 155 is 5 points from both the left and the top
  // edge. The bottom edge is at 350, so 365 is 15 points out and still grabs it, while 367 is 17
  // out and grabs nothing.
  const Case cases[] = {
      {{255, 155}, CropHandle::TopLeft},     {{545, 160}, CropHandle::TopRight},
      {{550, 350}, CropHandle::BottomRight}, {{240, 340}, CropHandle::BottomLeft},
      {{240, 250}, CropHandle::Left},        {{230, 250}, CropHandle::None},  // 10 and 20 points outside
      {{560, 250}, CropHandle::Right},       {{400, 150}, CropHandle::Top},
      {{400, 365}, CropHandle::Bottom},      {{400, 250}, CropHandle::Move},
      {{400, 367}, CropHandle::None},
  };
  for (const Case &c : cases) EXPECT_EQ(frame.hitTest(c.press), c.handle) << c.press.x() << "," << c.press.y();

  // 20 points wide: both sides are in reach everywhere.
  const CropFrame narrow = CropFrame::of(CropM{.x = 0.5, .y = 0.25, .w = 20.0 / 600, .h = 0.5}, r);
  // The frame runs from 400 to 420, so x 410 is 10 points from either side. The tie goes to the
  // top-left corner at the top, the bottom-right corner at the bottom and the left edge between
  // them.
  EXPECT_EQ(narrow.hitTest({410, 155}), CropHandle::TopLeft);
  EXPECT_EQ(narrow.hitTest({410, 345}), CropHandle::BottomRight);
  EXPECT_EQ(narrow.hitTest({410, 250}), CropHandle::Left);
}

TEST(CropFrame, DraggingAnEdgeOfATurnedFrameKeepsTheOppositeEdgeInPlace) {
  const CropM start{
      .x = 0.25, .y = 0.25, .w = 0.5, .h = 0.5, .angle = 30, .rotateQuarters = 1, .horizontal = 12, .vertical = -4};
  const CropFrame before = CropFrame::of(start, r);
  // The drag runs along the frame's own axis, which is turned. The same 50 points straight across
  // the screen would widen it by less.
  const QPointF outwards = rotateVec({50, 0}, before.angle);
  const QPointF press = before.edgeMidpoints[1];
  const CropM widened = draggedCrop(start, CropHandle::Right, press, padd(press, outwards), r);
  const CropFrame after = CropFrame::of(widened, r);
  expectNear(after.corners[0], before.corners[0], "top-left");
  expectNear(after.corners[3], before.corners[3], "bottom-left");
  // 50 points are 50/600 of the photo's width, so the width goes from 0.5 to about 0.583. The
  // angle and the other settings below must come through unchanged.
  EXPECT_NEAR(widened.w, 0.5 + 50.0 / 600, 1e-12);
  EXPECT_EQ(widened.angle, 30);
  EXPECT_EQ(widened.rotateQuarters, 1);
  EXPECT_EQ(widened.horizontal, 12);
  EXPECT_EQ(widened.vertical, -4);

  // A move follows the pointer on screen, whatever the angle.
  const CropM moved = draggedCrop(start, CropHandle::Move, {400, 250}, {460, 250}, r);
  EXPECT_NEAR(moved.x, 0.35, 1e-12);
  EXPECT_NEAR(moved.y, 0.25, 1e-12);
  EXPECT_EQ(moved.w, 0.5);
}

TEST(CropFrame, AnEdgeGoesToThePointerSwapsPastTheOtherAndKeeps16Points) {
  const CropM start{.x = 0.25, .y = 0.25, .w = 0.5, .h = 0.5};  // 250…550 across
  struct Case {
    double pointerX, left, right;
  };
  // The press at 545 is 5 points inside the edge at 550, yet dragging to 540 puts the edge at 540,
  // not 545. At 254 the pointer is 4 points from the left edge at 250: the middle is 252, and 8
  // points either way give 244 and 260.
  const Case cases[] = {
      {540, 250, 540},  // the first change already puts the edge at the pointer
      {150, 150, 250},  // past the left edge: the roles swap
      {254, 244, 260},  // within 5 points: 16 points about the middle
  };
  for (const Case &c : cases) {
    const CropM crop = draggedCrop(start, CropHandle::Right, {545, 250}, {c.pointerX, 250}, r);
    // Turns image units back into canvas points: the photo starts at 100 and is 600 wide.
    EXPECT_NEAR(100 + crop.x * 600, c.left, 1e-9) << c.pointerX;
    EXPECT_NEAR(100 + (crop.x + crop.w) * 600, c.right, 1e-9) << c.pointerX;
    EXPECT_NEAR(crop.y, 0.25, 1e-12);
    EXPECT_NEAR(crop.h, 0.5, 1e-12);
  }
}

// The engine repeats the photo's edge pixels under a frame that leaves it.
TEST(CropFrame, ATurnedFrameDraggedAnywhereStaysOnThePhoto) {
  const CropM small{.x = 0.35, .y = 0.35, .w = 0.3, .h = 0.3, .angle = 11};
  // Made for the same 11 degrees and the photo's ratio of 1.5, so the angle check below holds for
  // this row as well.
  const CropM largest = bridge::cropStraightened({}, 11, r.width() / r.height());
  struct Case {
    const char *name;
    CropM start;
    CropHandle handle;
    QPointF to;  // where the pointer goes from the frame's centre
    bool keepsSize;
  };
  const Case cases[] = {
      {"moved far right", small, CropHandle::Move, {700, 10}, true},
      {"moved past the top-left", small, CropHandle::Move, {-500, -500}, true},
      {"corner past the bottom-right", small, CropHandle::BottomRight, {600, 600}, false},
      {"corner down past the bottom", small, CropHandle::BottomRight, {80, 400}, false},
      {"edge past the left", small, CropHandle::Left, {-600, 0}, false},
      {"largest frame's edge pulled out", largest, CropHandle::Top, {0, -300}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const CropFrame before = CropFrame::of(c.start, r);
    // One press point serves all the rows, because an edge goes to the pointer wherever it was
    // grabbed and a move uses only the distance travelled.
    const CropM dragged = draggedCrop(c.start, c.handle, before.centre, padd(before.centre, c.to), r);
    const CropFrame after = CropFrame::of(dragged, r);
    // Collects the smallest distance from any corner to any side of the photo. It starts at the
    // photo's width, which a corner inside the photo cannot exceed.
    double nearest = r.width();
    for (const QPointF &corner : after.corners) {
      EXPECT_GE(corner.x(), r.left() - 1e-6);
      EXPECT_LE(corner.x(), r.right() + 1e-6);
      EXPECT_GE(corner.y(), r.top() - 1e-6);
      EXPECT_LE(corner.y(), r.bottom() + 1e-6);
      nearest = std::min(
          {nearest, corner.x() - r.left(), r.right() - corner.x(), corner.y() - r.top(), r.bottom() - corner.y()});
    }
    // Staying on the photo is not enough: a corner must also touch a side, or a drag that stopped
    // too early or did nothing would pass.
    EXPECT_NEAR(nearest, 0, 1e-3);  // stopped at the photo's edge
    EXPECT_EQ(dragged.angle, 11);
    // A move has to slide along the edge without shrinking. The small frame's corner and edge
    // drags must gain area, so a drag that simply gave up fails.
    if (c.keepsSize) {
      EXPECT_NEAR(dragged.w, c.start.w, 1e-12);
      EXPECT_NEAR(dragged.h, c.start.h, 1e-12);
    } else if (c.start == small) {
      EXPECT_GT(dragged.w * dragged.h, small.w * small.h);
    }
  }
}

TEST(CropFrame, AccessibilityValueInWholePercent) {
  // Percentages are rounded, not cut off: 0.125 becomes 13 and 0.333 becomes 33.
  EXPECT_EQ(cropAccessibilityValue(CropM{.x = 0.1, .y = 0.125, .w = 0.5, .h = 0.333}),
            "50 by 33 percent; position 10, 13");
  // A value that is not a number is shown as a dash, and the other three are still read out.
  EXPECT_EQ(cropAccessibilityValue(CropM{.x = std::nan(""), .y = 0, .w = 1, .h = 1}),
            "100 by 100 percent; position —, 0");
}

}  // namespace
}  // namespace vornel::develop
