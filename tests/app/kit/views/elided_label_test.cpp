#include "kit/views/elided_label.h"
#include "kit/views/theme.h"
#include "widget_test_env.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

namespace vornel::kit {
namespace {

class ElidedLabelTest : public ::testing::Test {
 protected:
  void SetUp() override { test::ensureWidgetApplication(); }
};

// A layout may squeeze the label to nothing, or with a floor only down to a
// few ellipses, never wider than the whole text.
TEST_F(ElidedLabelTest, TheFloorKeepsRoomForAFewEllipsesAtMostTheWholeText) {
  ElidedLabel label(Theme::label(), Theme::textPrimary());
  const QFontMetrics metrics(label.font());
  const int ellipses = metrics.horizontalAdvance(QStringLiteral("…")) * 4;
  label.setText(QStringLiteral("A folder with a rather long name"));
  EXPECT_EQ(label.minimumSizeHint().width(), 0);

  label.setFloor(ElidedLabel::Floor::ellipses);
  EXPECT_EQ(label.minimumSizeHint().width(), ellipses);
  label.setText(QStringLiteral("A"));
  EXPECT_EQ(label.minimumSizeHint().width(), std::min(ellipses, label.sizeHint().width()));
  EXPECT_LT(label.minimumSizeHint().width(), ellipses);
}

// A name is shown as it is written, never read as markup.
TEST_F(ElidedLabelTest, TextIsPlain) {
  ElidedLabel label(Theme::label(), Theme::textPrimary());
  label.setText(QStringLiteral("<b>Trip</b>"));
  const QFontMetrics metrics(label.font());
  EXPECT_GE(label.sizeHint().width(), metrics.horizontalAdvance(QStringLiteral("<b>Trip</b>")));
}

}  // namespace
}  // namespace vornel::kit
