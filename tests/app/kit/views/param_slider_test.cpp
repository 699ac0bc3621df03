/*
 * Drives a ParamSlider with synthetic mouse, key, hover and accessibility events and checks the
 * value that arrives outside it. The slider reads and writes through a binding to the fixture's
 * single Owner, so a test can see both what was stored and how many writes it took. A value put
 * straight into the owner goes round the slider, so it has to be set before make() or followed by
 * refresh(). The last tests look at the row's layout, the accessible interface and the painted
 * pixels instead.
 */
#include "kit/views/buttons.h"
#include "kit/views/param_slider.h"
#include "kit/views/theme.h"
#include "shell/models/focus_context.h"
#include "widget_test_env.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace vornel::kit {
namespace {

// A value owned outside the slider, counting the writes that reach it.
struct Owner {
  double value = 0;
  int writes = 0;
  // Both lambdas hold this, so the owner must stay in place and outlive every slider bound to it.
  ValueBinding binding() {
    return {[this] { return value; },
            [this](double v) {
              value = v;
              ++writes;
            }};
  }
};

class ParamSliderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ensureWidgetApplication();
    // With the first flag on, changes settle at once, so opacity can be read right after the event
    // that changes it.
    test::setAccessibility(true, false, false);
  }

  // Focus ends on the track, so the value field starts without it and a test sees focus arrive
  // there only by its own doing.
  std::unique_ptr<ParamSlider> make(ValueRange range, ParamSlider::Options options = {}) {
    auto slider = std::make_unique<ParamSlider>("Contrast", owner_.binding(), range, std::move(options));
    slider->resize(240, slider->sizeHint().height());
    slider->show();
    QApplication::setActiveWindow(slider.get());  // so that focus can move
    slider->track()->setFocus();
    return slider;
  }

  // The track position of a fraction, in track coordinates.
  static QPoint trackPoint(ParamSlider &slider, double fraction) {
    // Rounding to a whole pixel moves the point by up to half a pixel, which is why the values
    // expected from it carry a tolerance.
    return QPoint(int(std::lround(slider.track()->xForFraction(fraction))), slider.track()->height() / 2);
  }

  // Sliders are locals of the test body, so they are gone before this member is destroyed.
  Owner owner_;
};

TEST_F(ParamSliderTest, ClickNearTheMiddleSnapsToTheDetent) {
  auto slider = make({-1, 1}, {.detents = {0}});
  owner_.value = 0.7;
  slider->refresh();
  // The thumb's centre travels the bar less one diameter. The range spans 2, so a pixel of travel
  // is worth 2 / usable, the tolerance used below.
  const double usable = slider->track()->barRect().width() - SliderTrack::thumbDiameter;
  // Inside the snapping distance but clearly off the middle, so an exact 0.0 can only come from
  // the detent.
  const double nearMiddle = 0.5 + 0.8 * SliderMath::detentThreshold;
  QTest::mouseClick(slider->track(), Qt::LeftButton, {}, trackPoint(*slider, nearMiddle));
  EXPECT_EQ(owner_.value, 0.0);
  // Far from the detent the click counts as it is: -1 + 0.75 * 2 = 0.5.
  QTest::mouseClick(slider->track(), Qt::LeftButton, {}, trackPoint(*slider, 0.75));
  EXPECT_NEAR(owner_.value, 0.5, 2.0 / usable);
}

TEST_F(ParamSliderTest, ShiftDragMovesFinelyFromWhereShiftWentDownAndKeepsTheGrid) {
  auto slider = make({-1, 1}, {.step = 0.01, .detents = {0}});
  SliderTrack *track = slider->track();
  QTest::mousePress(track, Qt::LeftButton, {}, trackPoint(*slider, 0.25));
  EXPECT_NEAR(owner_.value, -0.5, 0.01);
  // Read back rather than taken as -0.5, since the press was rounded to a pixel and to the grid.
  const double anchor = owner_.value;
  // Shift goes down where the pointer is, then a quarter of the track more:
  // the value moves at 0.15 of the pointer's speed.
  for (const double fraction : {0.25, 0.5}) {
    const QPointF at(trackPoint(*slider, fraction));
    // Built by hand because QTest::mouseMove takes no modifiers. A drag's move has no button of
    // its own, only the left one held.
    QMouseEvent move(QEvent::MouseMove, at, track->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(track, &move);
  }
  // A quarter of the track at the fine rate is 0.25 * 0.15 * 2 = 0.075, so about -0.425. The
  // tolerance leaves room for rounding to the 0.01 grid.
  const double expected = anchor + 0.25 * 0.15 * 2;
  EXPECT_NEAR(owner_.value, expected, 0.011);
  EXPECT_NEAR(owner_.value * 100, std::round(owner_.value * 100), 1e-9);  // on the grid
  EXPECT_NE(owner_.value, 0.0);                                           // the middle's detent does not apply
  QTest::mouseRelease(track, Qt::LeftButton, Qt::ShiftModifier, trackPoint(*slider, 0.5));
}

TEST_F(ParamSliderTest, ScrubbingTheValueTextSweepsTheRangeIn220Points) {
  struct Case {
    Qt::KeyboardModifiers modifiers;
    double expected;
  };
  // 220 px is worth the whole range of 2, so from 0 the plain scrub is held at the upper end, 1.0.
  // With Shift it is 0.15 * 2 = 0.3, counted from the press: counting from the first move, at 10
  // px, would give only 0.286.
  for (const Case &c : {Case{{}, 1.0}, Case{Qt::ShiftModifier, 0.3}}) {
    owner_.value = 0;
    auto slider = make({-1, 1});
    QLineEdit *field = slider->valueField();
    const QPoint start(5, field->height() / 2);
    QTest::mousePress(field, Qt::LeftButton, {}, start);
    for (int dx : {10, 100, 220}) {
      QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(dx, 0)),
                       field->mapToGlobal(QPointF(start + QPoint(dx, 0))), Qt::NoButton, Qt::LeftButton, c.modifiers);
      QApplication::sendEvent(field, &move);
    }
    QTest::mouseRelease(field, Qt::LeftButton, c.modifiers, start + QPoint(220, 0));
    EXPECT_NEAR(owner_.value, c.expected, 1e-9);
    EXPECT_FALSE(field->hasFocus());  // a scrub is not a click
  }
}

TEST_F(ParamSliderTest, TypedTextCommitsOnReturnAndOnlyEditsCommitOnLeaving) {
  auto slider = make({-1, 1}, {.format = ParamFormat::grade("contrast", -1, 1)});
  QLineEdit *field = slider->valueField();
  // Finer than the field can show, so writing the text back would turn 0.256 into 0.26 and be
  // noticed.
  owner_.value = 0.256;
  slider->refresh();
  EXPECT_EQ(field->text(), "+26");

  // Focus in and out without typing: the rounded text is not written back.
  // While the field has focus, bare-key menu shortcuts step aside.
  QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_TRUE(field->hasFocus());
  EXPECT_TRUE(shell::FocusContext::editsText(QApplication::focusWidget()));
  slider->track()->setFocus();
  EXPECT_FALSE(shell::FocusContext::editsText(QApplication::focusWidget()));
  EXPECT_EQ(owner_.writes, 0);
  EXPECT_EQ(owner_.value, 0.256);

  // The rows run in order on one slider. Text that is no number leaves 0.256 alone, 250 means 2.5
  // and is held at 1.0, and -40 means -0.4.
  const std::pair<QString, double> typed[] = {{"abc", 0.256}, {"250", 1.0}, {"-40", -0.4}};
  for (const auto &[text, expected] : typed) {
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(owner_.value, expected) << text.toStdString();
    // After Return the field shows the stored value in its own format, not what was typed.
    EXPECT_EQ(field->text(), slider->options().format.string(owner_.value));
  }
  // An edit left by moving focus commits too.
  field->setFocus();
  field->selectAll();
  QTest::keyClicks(field, "10");
  slider->track()->setFocus();
  EXPECT_DOUBLE_EQ(owner_.value, 0.1);
}

TEST_F(ParamSliderTest, ArrowKeysNudgeTheFocusedTrackAndClaimTheArrows) {
  struct Case {
    double step;
    ValueRange range;
    Qt::KeyboardModifiers modifiers;
    double from;
    double expected;
  };
  // A plain arrow moves one step, Shift ten and Alt a tenth. Without a step, the nudge is a
  // hundredth of the range: 100 / 100 = 1.
  const Case cases[] = {
      {0.05, {-1, 1}, {}, 0, 0.05},
      {0.05, {-1, 1}, Qt::ShiftModifier, 0, 0.5},
      {0.05, {-1, 1}, Qt::AltModifier, 0, 0.005},
      {0, {0, 100}, {}, 0, 1},
  };
  for (const Case &c : cases) {
    owner_.value = c.from;
    auto slider = make(c.range, {.step = c.step});
    slider->track()->setFocus();
    // Qt asks the focused widget with this event before it tries shortcuts; accepting it makes the
    // arrow arrive as an ordinary key press instead of triggering a menu.
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Up, c.modifiers);
    QApplication::sendEvent(slider->track(), &override);
    EXPECT_TRUE(override.isAccepted());
    QTest::keyClick(slider->track(), Qt::Key_Up, c.modifiers);
    EXPECT_NEAR(owner_.value, c.expected, 1e-12);
  }
}

TEST_F(ParamSliderTest, ResetButtonShowsOnHoverAtTheDefaultAndIsAbsentWithoutAnAction) {
  int resets = 0;
  auto slider = make({-1, 1}, {.onReset = [&] {
                       owner_.value = 0;
                       ++resets;
                     }});
  SymbolButton *reset = slider->resetButton();
  EXPECT_EQ(reset->toolTip(), "Reset");
  EXPECT_EQ(slider->valueField()->toolTip(), "Drag to adjust, or click to type a value");
  // At rest the button is transparent rather than hidden, so it keeps its place in the row and
  // hovering shifts nothing.
  EXPECT_TRUE(reset->isVisible());
  EXPECT_EQ(reset->opacity(), 0);
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(slider.get(), &enter);
  EXPECT_DOUBLE_EQ(reset->opacity(), 0.4);
  EXPECT_FALSE(reset->isEnabled());

  owner_.value = 0.5;
  slider->refresh();
  EXPECT_TRUE(reset->isEnabled());
  EXPECT_EQ(reset->opacity(), 1);
  QTest::mouseClick(reset, Qt::LeftButton);
  EXPECT_EQ(resets, 1);
  // The action changed the owner behind the binding, and no refresh() is called here: the slider
  // must read the value again after running it.
  EXPECT_EQ(slider->valueField()->text(), "+0.00");
  // The label is a second way to reset, and it runs the action even with the value already at 0.
  QTest::mouseDClick(slider->labelWidget(), Qt::LeftButton);
  EXPECT_EQ(resets, 2);

  auto plain = make({-1, 1});
  EXPECT_FALSE(plain->resetButton()->isVisible());
}

TEST_F(ParamSliderTest, ValueTextGivesUpItsSpareWidthBeforeTheLabelIsCut) {
  // Only measured, never shown: it gives the widths that the label and the value text need.
  ParamSlider probe("Vig Midpoint", owner_.binding(), {0, 1}, {.onReset = [] {}});
  const int label = probe.labelWidget()->sizeHint().width();
  const int text = QFontMetrics(probe.valueField()->font()).horizontalAdvance(probe.valueField()->text());
  // Row widths around what the label and the full value field need
  // together, in an inspector of the default width and in a wider one.
  const struct {
    int spare;  // beyond the label's text and the full field
    bool fieldFull;
    bool labelWhole;
  } cases[] = {{40, true, true}, {0, true, true}, {-10, false, true}, {-200, false, false}};
  // At -10 the field alone gives up the missing width. At -200 it stops at the width of its text
  // and the label is cut for the rest.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.spare);
    ParamSlider slider("Vig Midpoint", owner_.binding(), {0, 1}, {.onReset = [] {}});
    slider.show();
    // The width less label and field is what the rest of the row takes; adding the two wanted
    // widths and the spare gives the row to test. The slider is shown first so that these widths
    // come from a real layout.
    const int rowWidth = slider.width() - slider.labelWidget()->width() - slider.valueField()->width() + label +
                         ParamSlider::valueFieldWidth + c.spare;
    slider.resize(rowWidth, slider.sizeHint().height());
    QApplication::processEvents();
    QApplication::processEvents();
    const int field = slider.valueField()->width();
    EXPECT_EQ(field == ParamSlider::valueFieldWidth, c.fieldFull) << field;
    EXPECT_GE(field, text);
    EXPECT_EQ(slider.labelWidget()->width() >= label, c.labelWhole) << slider.labelWidget()->width();
  }
}

TEST_F(ParamSliderTest, TrackIsAnAccessibleSliderNamedByItsLabel) {
  owner_.value = 0.25;
  auto slider = make({-1, 1}, {.format = ParamFormat::grade("contrast", -1, 1)});
  QAccessibleInterface *track = QAccessible::queryAccessibleInterface(slider->track());
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->role(), QAccessible::Slider);
  EXPECT_EQ(track->text(QAccessible::Name), "Contrast");
  EXPECT_EQ(track->text(QAccessible::Value), "+25");
  QAccessibleActionInterface *actions = track->actionInterface();
  ASSERT_NE(actions, nullptr);
  // No step is set, so the action adds 2 / 100 = 0.02 to 0.25.
  actions->doAction(QAccessibleActionInterface::increaseAction());
  EXPECT_NEAR(owner_.value, 0.27, 1e-12);  // one nudge of a hundredth of the range
}

TEST_F(ParamSliderTest, TrackFillsFromTheOriginAndMarksItOnlyInside) {
  struct Case {
    ValueRange range;
    double value;
    std::optional<QGradientStops> tint;
    bool originMark;
    bool accentFill;
  };
  // The values keep the thumb at 0.75 or 0.9 of the track, away from the middle, where the mark is
  // looked for. A tint takes the place of the accent fill but leaves the mark.
  const Case cases[] = {
      {{-1, 1}, 0.5, std::nullopt, true, true},
      {{0, 1}, 0.9, std::nullopt, false, true},
      {{-1, 1}, 0.5, Theme::semanticTrack(u"temperature"), true, false},
  };
  for (const Case &c : cases) {
    owner_.value = c.value;
    auto slider = make(c.range, {.trackTint = c.tint});
    SliderTrack *track = slider->track();
    const QImage image = test::grabbed(*track);
    const int y = int(track->barRect().center().y());
    const int middle = int(std::floor(track->xForFraction(0.5)));
    // A point between origin and thumb: 0.6 lies between 0.5 and 0.75 when the range starts below
    // zero, and 0.25 between 0 and 0.9 otherwise.
    const int quarter = int(std::lround(track->xForFraction(c.range.lower < 0 ? 0.6 : 0.25)));
    const int originTop = y - 3;  // above the 3 px bar, inside the 7 px mark: only the mark paints there
    EXPECT_EQ(image.pixelColor(middle, originTop).alpha() > 128, c.originMark);
    EXPECT_EQ(test::near(image.pixelColor(quarter, y), Theme::accent(), 8), c.accentFill);
  }
}

}  // namespace
}  // namespace vornel::kit
