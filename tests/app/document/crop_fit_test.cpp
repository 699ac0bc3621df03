// Straightened crop frames kept on the photo. The corners are checked the way
// the engine samples them: the frame's offsets from its centre, in units of
// the photo's height, turned by the angle, then back to fractions of the
// photo.

#include "document/crop_fit.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

namespace vornel::bridge {
namespace {

// Room for rounding, as corners that touch the edge may come out a hair beyond it.
constexpr double kCornerSlack = 1e-9;

// Works the corners out independently of the code under test, clockwise from the top left. At
// angle 0 they are simply x, y and x + w, y + h.
std::array<std::pair<double, double>, 4> sampledCorners(const CropM &crop, double aspect) {
  const double theta = crop.angle * std::numbers::pi / 180;
  const double cx = crop.x + crop.w / 2, cy = crop.y + crop.h / 2;
  std::array<std::pair<double, double>, 4> corners;
  const double signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (int i = 0; i < 4; ++i) {
    // The width is multiplied by the aspect because a turn only keeps its shape in equal units on
    // both axes; the division below undoes this.
    const double u = signs[i][0] * aspect * crop.w / 2, v = signs[i][1] * crop.h / 2;
    const double ur = std::cos(theta) * u - std::sin(theta) * v;
    const double vr = std::sin(theta) * u + std::cos(theta) * v;
    corners[i] = {cx + ur / aspect, cy + vr};
  }
  return corners;
}

// Every corner on the photo; `touching` also asks that one lies on its edge.
void expectCornersOnThePhoto(const CropM &crop, double aspect, bool touching) {
  double nearest = 1;
  for (const auto &[x, y] : sampledCorners(crop, aspect)) {
    EXPECT_GE(x, -kCornerSlack);
    EXPECT_LE(x, 1 + kCornerSlack);
    EXPECT_GE(y, -kCornerSlack);
    EXPECT_LE(y, 1 + kCornerSlack);
    // The smallest distance of any corner to any of the four edges.
    nearest = std::min({nearest, std::fabs(x), std::fabs(1 - x), std::fabs(y), std::fabs(1 - y)});
  }
  if (touching) EXPECT_NEAR(nearest, 0, 1e-6);
}

// The ratio of the sides in pixels: a w of 2/3 with an h of 1 on a 1.5 photo gives 1, a square.
double shapeOf(const CropM &crop, double aspect) { return crop.w * aspect / crop.h; }

// For a whole frame the result must touch the edge, keep the photo's shape and stay centred, which
// together pin down its size.
TEST(CropFit, TheWholeFrameStraightenedIsTheLargestOfItsShapeInsideAndComesBackWhole) {
  const double aspects[] = {1.5, 2.0 / 3, 1.0, 16.0 / 9, 4.0};
  const double angles[] = {0.5, 5, 11, -11, 30, -45, 45};
  for (const double aspect : aspects) {
    for (const double angle : angles) {
      SCOPED_TRACE(testing::Message() << "aspect " << aspect << ", angle " << angle);
      const CropM turned = cropStraightened(CropM{}, angle, aspect);
      EXPECT_EQ(turned.angle, angle);
      EXPECT_TRUE(cropFrameInside(turned, aspect));
      expectCornersOnThePhoto(turned, aspect, true);
      EXPECT_NEAR(shapeOf(turned, aspect), aspect, 1e-9);
      EXPECT_NEAR(turned.x + turned.w / 2, 0.5, 1e-9);
      EXPECT_NEAR(turned.y + turned.h / 2, 0.5, 1e-9);
      EXPECT_LT(turned.w, 1);

      // Through another angle and back: the same frame, then the whole photo.
      const CropM further = cropStraightened(turned, angle / 2, aspect);
      expectCornersOnThePhoto(further, aspect, true);
      // Half the angle leaves more room, so the frame has to grow again and not just keep its
      // smaller size.
      EXPECT_GT(further.w, turned.w);
      // Straightening to the same angle twice must not shrink the frame a second time.
      const CropM back = cropStraightened(cropStraightened(further, angle, aspect), angle, aspect);
      EXPECT_NEAR(back.w, turned.w, 1e-9);
      EXPECT_NEAR(back.h, turned.h, 1e-9);
      // Back at 0 the whole photo returns, although the frame passed in is the smaller one.
      const CropM straight = cropStraightened(turned, 0, aspect);
      EXPECT_NEAR(straight.w, 1, 1e-9);
      EXPECT_NEAR(straight.h, 1, 1e-9);
      EXPECT_NEAR(straight.x, 0, 1e-9);
      EXPECT_NEAR(straight.y, 0, 1e-9);
    }
  }
}

TEST(CropFit, ASmallerFrameKeepsItsSizeAndStaysAsNearAsItCanToWhereItWas) {
  struct Case {
    const char *name;
    CropM start;
    double angle;
    double aspect;
    // -1 stands for a centre that is not checked, because the frame has to move along that axis.
    double centreX, centreY;  // expected, as fractions
    bool shrinks;
  };
  // The corner frame has its centre at 0.15, but turned by 11° it reaches about 0.166 to the side
  // and 0.190 up and down, so it must move in on both axes. The strip still fits the height after
  // its turn and only moves sideways.
  const Case cases[] = {
      {"fits where it is", {.x = 0.3, .y = 0.3, .w = 0.4, .h = 0.4}, 11, 1.5, 0.5, 0.5, false},
      {"in a corner moves in", {.x = 0, .y = 0, .w = 0.3, .h = 0.3}, 11, 1.5, -1, -1, false},
      {"square on a landscape photo", {.x = 1.0 / 6, .w = 2.0 / 3, .h = 1}, 20, 1.5, 0.5, 0.5, true},
      {"tall strip at the edge comes in", {.x = 0.8, .y = 0, .w = 0.1, .h = 1}, -30, 1.5, -1, 0.5, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const CropM turned = cropStraightened(c.start, c.angle, c.aspect);
    // Only a frame that had to shrink must touch the edge; the others may have room left.
    expectCornersOnThePhoto(turned, c.aspect, c.shrinks);
    EXPECT_NEAR(shapeOf(turned, c.aspect), shapeOf(c.start, c.aspect), 1e-9);
    if (c.shrinks) {
      EXPECT_LT(turned.w, c.start.w);
    } else {
      EXPECT_NEAR(turned.w, c.start.w, 1e-12);
      EXPECT_NEAR(turned.h, c.start.h, 1e-12);
    }
    if (c.centreX >= 0) EXPECT_NEAR(turned.x + turned.w / 2, c.centreX, 1e-9);
    if (c.centreY >= 0) EXPECT_NEAR(turned.y + turned.h / 2, c.centreY, 1e-9);
  }
}

TEST(CropFit, AFrameThatLeftThePhotoIsBroughtBackAndOneInsideIsLeftAlone) {
  // What a document saved before frames were kept inside may hold.
  const CropM outside{.angle = 11};
  // The whole photo turned by 11° has its corners outside.
  EXPECT_FALSE(cropFrameInside(outside, 1.5));
  const CropM kept = cropFrameKeptInside(outside, 1.5);
  expectCornersOnThePhoto(kept, 1.5, true);
  // The repair gives the same frame as straightening the whole photo to that angle would have.
  EXPECT_EQ(kept, cropStraightened(CropM{}, 11, 1.5));

  const CropM inside{.x = 0.2, .y = 0.1, .w = 0.5, .h = 0.5, .angle = 3, .horizontal = 10};
  // Compared as a whole, so the perspective value and the position must come through untouched
  // too.
  EXPECT_EQ(cropFrameKeptInside(inside, 1.5), inside);
  // Without a photo size there is nothing to fit: only the sanitising.
  EXPECT_EQ(cropFrameKeptInside(outside, std::nan("")), outside);
}

// The start lies inside and each target beyond the edge, so the frame stops on the way between
// them.
TEST(CropFit, AWideningFrameStopsAtThePhotosEdge) {
  const CropM start{.x = 0.3, .y = 0.3, .w = 0.4, .h = 0.4, .angle = 11};
  struct Case {
    const char *name;
    CropM to;
  };
  const Case cases[] = {
      {"wider", {.x = 0, .y = 0.3, .w = 1, .h = 0.4, .angle = 11}},
      {"taller", {.x = 0.3, .y = 0, .w = 0.4, .h = 1, .angle = 11}},
      {"moved off", {.x = 0.7, .y = 0.3, .w = 0.4, .h = 0.4, .angle = 11}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The part of the way that can be gone: 0 would be no movement, 1 would reach the target.
    const double reach = cropReach(start, c.to, 1.5);
    EXPECT_GT(reach, 0);
    EXPECT_LT(reach, 1);
    const CropM stopped = cropApproached(start, c.to, 1.5);
    expectCornersOnThePhoto(stopped, 1.5, true);
  }
  const CropM fits{.x = 0.25, .y = 0.3, .w = 0.5, .h = 0.4, .angle = 11};
  // A target that fits is returned exactly, without rounding from the steps in between.
  EXPECT_EQ(cropApproached(start, fits, 1.5), fits);
}

}  // namespace
}  // namespace vornel::bridge
