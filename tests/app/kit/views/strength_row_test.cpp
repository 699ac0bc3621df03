/*
 * Drives one slider row through its binding in both directions: a bound value reaches the readout
 * at refresh(), a slider move reaches the bound variable, and key events show which keys the
 * slider claims.
 */
#include "kit/views/strength_row.h"
#include "widget_test_env.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>

#include <gtest/gtest.h>

namespace vornel::kit {
namespace {

class StrengthRowTest : public ::testing::Test {
 protected:
  void SetUp() override { test::ensureWidgetApplication(); }
};

TEST_F(StrengthRowTest, ReadsAndWritesItsBinding) {
  double strength = 0;
  StrengthRow row("Strength", ValueBinding{[&] { return strength; }, [&](double value) { strength = value; }});
  // 0.875 is 87.5 percent, and the readout rounds that half up to 88%.
  const std::pair<double, QString> cases[] = {{0, "0%"}, {0.25, "25%"}, {0.875, "88%"}, {1, "100%"}};
  for (const auto &[value, text] : cases) {
    strength = value;
    row.refresh();
    EXPECT_EQ(row.readout()->text(), text);
  }

  row.slider()->setValue(StrengthSlider::resolution / 2);
  EXPECT_EQ(strength, 0.5);
  EXPECT_EQ(row.readout()->text(), "50%");

  QKeyEvent left(QEvent::ShortcutOverride, Qt::Key_Left, Qt::NoModifier);
  // Starting from ignored, the event ends accepted only if its receiver accepts it.
  left.ignore();
  QCoreApplication::sendEvent(row.slider(), &left);
  EXPECT_TRUE(left.isAccepted()) << "the arrows are the slider's while it has focus";
  QKeyEvent letter(QEvent::ShortcutOverride, Qt::Key_P, Qt::NoModifier);
  letter.ignore();
  QCoreApplication::sendEvent(row.slider(), &letter);
  EXPECT_FALSE(letter.isAccepted());
}

}  // namespace
}  // namespace vornel::kit
