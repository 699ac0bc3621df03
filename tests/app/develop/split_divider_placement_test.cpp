#include "develop/split_divider_placement.h"

#include <gtest/gtest.h>

namespace vornel::develop {
namespace {

TEST(SplitDividerPlacement, TheDividerStaysOnTheVisiblePhotoAndItsLabelOnTheCanvas) {
  struct Case {
    QRectF displayed;
    double fraction, divider, labelX;
  };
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
    EXPECT_DOUBLE_EQ(p.labelTopLeft.y(), std::max(c.displayed.top(), 0.0) + 8) << c.fraction;
    EXPECT_EQ(p.line, QRectF(c.divider, p.visible.top(), 1, p.visible.height())) << c.fraction;
    EXPECT_EQ(p.handle.width(), 28);
    EXPECT_DOUBLE_EQ(p.handle.center().x(), c.divider);
  }
}

TEST(SplitDividerPlacement, HoveringWidensTheLineToTheLeft) {
  const SplitDividerPlacement p = SplitDividerPlacement::place({100, 50, 800, 500}, {1000, 600}, 0.5, true);
  EXPECT_EQ(p.line, QRectF(499, 50, 2, 500));
  EXPECT_EQ(splitLabelText(true), "Reference");
  EXPECT_EQ(splitLabelText(false), "Before");
}

}  // namespace
}  // namespace vornel::develop
