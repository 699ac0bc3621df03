/*
 * Checks where the split view's divider, its line, handle and label go for a photo rectangle on a
 * canvas of 1000 by 600. One test varies the photo and the split fraction, the other only the
 * hover amount, comparing against a resting placement.
 */
#include "develop/split_divider_placement.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vornel::develop {
namespace {

TEST(SplitDividerPlacement, TheDividerStaysOnTheVisiblePhotoAndItsLabelOnTheCanvas) {
  struct Case {
    QRectF displayed;
    double fraction, divider, labelX;
  };
  // The divider is the photo's left edge plus the fraction of its width, kept on the visible part:
  // 100 + 0.5 * 800 is 500, while -500 + 0.1 * 2000 is -300 and becomes 0. The label starts 50 to
  // its left but no closer than 4 to the canvas edge, so a divider at 30 gives 4, not -20.
  const Case cases[] = {
      {{100, 50, 800, 500}, 0.5, 500, 450},
      {{-500, -100, 2000, 1000}, 0.1, 0, 4},  // zoomed: pinned at the visible edge
      {{0, 50, 1000, 500}, 0.03, 30, 4},
      {{100, 50, 800, 500}, 1, 900, 850},
  };
  for (const Case &c : cases) {
    const SplitDividerPlacement p = SplitDividerPlacement::place(c.displayed, {1000, 600}, c.fraction, false);
    EXPECT_DOUBLE_EQ(p.dividerX, c.divider) << c.fraction;
    EXPECT_DOUBLE_EQ(p.labelTopLeft.x(), c.labelX) << c.fraction;
    // Measured from the visible top: a photo starting at -100 puts the label at 8.
    EXPECT_DOUBLE_EQ(p.labelTopLeft.y(), std::max(c.displayed.top(), 0.0) + 8) << c.fraction;
    EXPECT_EQ(p.line, QRectF(c.divider, p.visible.top(), 1, p.visible.height())) << c.fraction;
    EXPECT_EQ(p.handle.width(), 28);
    EXPECT_DOUBLE_EQ(p.handle.center().x(), c.divider);
  }
}

// The hover look comes in gradually: width, left edge and opacity all follow
// how far it has come, and only the line moves.
TEST(SplitDividerPlacement, HoveringWidensTheLineToTheLeft) {
  struct Case {
    double hover;
    QRectF line;
    double opacity;
  };
  // Opacity is 0.7 plus 0.25 times the hover, so 0.5 gives 0.825. The line's right edge stays at
  // 501. A hover of 3 counts as 1, and NaN as 0.
  const Case cases[] = {
      {0, {500, 50, 1, 500}, 0.7},  {0.5, {499.5, 50, 1.5, 500}, 0.825},    {1, {499, 50, 2, 500}, 0.95},
      {3, {499, 50, 2, 500}, 0.95}, {std::nan(""), {500, 50, 1, 500}, 0.7},
  };
  const SplitDividerPlacement rest = SplitDividerPlacement::place({100, 50, 800, 500}, {1000, 600}, 0.5, 0);
  for (const Case &c : cases) {
    const SplitDividerPlacement p = SplitDividerPlacement::place({100, 50, 800, 500}, {1000, 600}, 0.5, c.hover);
    EXPECT_EQ(p.line, c.line) << c.hover;
    EXPECT_DOUBLE_EQ(p.lineOpacity, c.opacity) << c.hover;
    // A handle that moved with the hover would shift under the pointer.
    EXPECT_EQ(p.handle, rest.handle) << c.hover;
    EXPECT_EQ(p.labelTopLeft, rest.labelTopLeft) << c.hover;
  }
  EXPECT_EQ(splitLabelText(true), "Reference");
  EXPECT_EQ(splitLabelText(false), "Before");
}

}  // namespace
}  // namespace vornel::develop
