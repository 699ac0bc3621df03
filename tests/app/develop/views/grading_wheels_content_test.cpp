// The grading wheels over the edit session: drags, double clicks, keys and
// what assistive technology reads.

#include "develop/views/color_wheel_canvas.h"
#include "develop/views/color_wheel_cell.h"
#include "develop/views/grading_wheels_content.h"
#include "develop/views/lum_strip_view.h"
#include "develop/views/rolling_readout.h"
#include "inspector_fixture.h"
#include "kit/views/param_slider.h"
#include "kit/views/slider_track.h"
#include "qt_event_loop.h"
#include "basics/app_defaults.h"
#include "basics/app_storage_keys.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>

namespace vornel::develop {
namespace {

// Builds a fresh content widget over the fixture's session for each test. Gestures, key steps and
// accessibility actions go in through the widgets, and most results are read back from the
// session's recipe, so a check fails if a control redraws without writing the document.
class GradingWheelsTest : public test::InspectorFixture {
 protected:
  GradingWheelsTest() {
    content = new GradingWheelsContent(session);
    show(content);
  }

  ColorWheelCell *cell(int index) const { return content->cells().at(index); }
  ColorWheelCanvas *shadows() const { return cell(0)->wheel(); }
  // Returns the fallback for a missing key, so with the default of 0 an absent key and a stored
  // zero look alike. A check against a non-zero value such as 210 does prove that the key is
  // there.
  double recipe(const QString &key, double fallback = 0) const { return session.doc().recipe.value(key, fallback); }

  static QPoint centreOf(const QWidget *widget) { return QPoint(widget->width() / 2, widget->height() / 2); }

  // Presses, jumps to the end in a single move and releases. The move is built by hand so that it
  // carries the left button as held, with no button as its cause, as a real drag does. It is sent
  // straight to the widget, so the end point may lie far outside it.
  void drag(QWidget *widget, QPoint from, QPoint to) {
    QTest::mousePress(widget, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), widget->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, to);
  }

  // Belongs to the fixture's window once show() has put it in the layout, so it is not deleted
  // here.
  GradingWheelsContent *content = nullptr;
};

TEST_F(GradingWheelsTest, FourLabelledWheelsShowTheirDefaultsAsNeutral) {
  ASSERT_EQ(content->cells().size(), 4);
  const QStringList labels{"Shadows", "Midtones", "Highlights", "Global"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(cell(i)->wheel()->label(), labels[i]);
  EXPECT_EQ(shadows()->hue(), 210);
  EXPECT_EQ(cell(1)->wheel()->hue(), 120);
  // At saturation 0 the readout leaves the hue out, although the wheel still holds 210. With
  // saturation 0.25 the same readout becomes "210°  S 25  L +0".
  EXPECT_EQ(cell(0)->readout()->text(), "S 0  L +0");
  EXPECT_TRUE(cell(0)->readoutIsNeutral());
}

// A changed readout rolls in with the press motion; under Reduce Motion it
// shows at once.
TEST_F(GradingWheelsTest, AChangedReadoutRollsInUnlessMotionIsReduced) {
  RollingReadout *readout = cell(0)->readout();
  EXPECT_EQ(readout->progress(), 1) << "what shows with the panel does not roll";
  setRecipeValue("shadowSat", 0.25);
  EXPECT_EQ(readout->text(), "210°  S 25  L +0");
  EXPECT_EQ(readout->progress(), 1) << "Reduce Motion is on in these tests";

  // The store is shared by the whole process, so the flag is put back at the end of the test. The
  // checks in between are EXPECTs, which lets a failure still reach that line.
  shell::AppDefaults::store().setValue(shell::AppStorageKeys::reduceMotion, false);
  setRecipeValue("shadowSat", 0.3);
  EXPECT_EQ(readout->text(), "210°  S 30  L +0");
  // Read before the event loop runs again, while the roll has just begun. Waiting first could let
  // it finish and hide the motion.
  EXPECT_LT(readout->progress(), 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return readout->progress() == 1; }, 30000));
  shell::AppDefaults::store().setValue(shell::AppStorageKeys::reduceMotion, true);
}

TEST_F(GradingWheelsTest, ADragOffTheDiscKeepsFullAmountWhileTheHueFollows) {
  ColorWheelCanvas *wheel = shadows();
  const QPoint centre = centreOf(wheel);
  // From the neutral centre, far to the right and then far down.
  const qsizetype steps = session.history().size();
  // Saturation is 0 here, so the neutral point is the disc's centre, and a click exactly there
  // must not invent a hue from a zero-length direction.
  QTest::mouseClick(wheel, Qt::LeftButton, {}, centre);
  EXPECT_EQ(recipe("shadowHue"), 210) << "a click at the neutral centre moves nothing";
  // Straight right of the centre reads as hue 90. The point is 400 pixels out, well past the rim,
  // so the amount is held at 1.
  drag(wheel, centre, centre + QPoint(400, 0));
  EXPECT_NEAR(recipe("shadowHue"), 90, 0.5);
  EXPECT_EQ(recipe("shadowSat"), 1);
  settleHistory();
  // Hue and amount both changed in this drag, yet they land together as one step, which takes its
  // label from the amount.
  ASSERT_EQ(session.history().size(), steps + 1);
  EXPECT_EQ(stepLabels().last(), "Shadow Amt");
  // Round the rim: the amount stays full, only the hue moves.
  drag(wheel, centre, centre + QPoint(0, 400));
  // The drag starts and ends at amount 1, so the hue is the one value that differs between the two
  // steps. That is why the label below becomes "Shadow Hue".
  EXPECT_EQ(recipe("shadowSat"), 1);
  EXPECT_GT(recipe("shadowHue"), 90);
  EXPECT_FALSE(cell(0)->readoutIsNeutral());
  settleHistory();
  EXPECT_EQ(stepLabels().last(), "Shadow Hue");
}

TEST_F(GradingWheelsTest, DoubleClicksResetTheWheelOrTheStripOnly) {
  setRecipeValue("shadowHue", 30);
  setRecipeValue("shadowSat", 0.4);
  setRecipeValue("shadowLum", -0.2);
  // Hue and saturation go back to 210 and 0, while the luminance of -0.2 must survive because it
  // belongs to the strip.
  QTest::mouseDClick(shadows(), Qt::LeftButton, {}, centreOf(shadows()));
  EXPECT_EQ(recipe("shadowHue"), 210);
  EXPECT_EQ(recipe("shadowSat"), 0);
  EXPECT_EQ(recipe("shadowLum"), -0.2);
  QTest::mouseDClick(cell(0)->strip(), Qt::LeftButton, {}, centreOf(cell(0)->strip()));
  EXPECT_EQ(recipe("shadowLum"), 0);
  // Lands the resets above before the steps are counted. A commit still pending would raise the
  // count later and look like a step made by the idle double click.
  settleHistory();

  // Already at its defaults: no step.
  const qsizetype steps = session.history().size();
  QTest::mouseDClick(shadows(), Qt::LeftButton, {}, centreOf(shadows()));
  settleHistory();
  EXPECT_EQ(session.history().size(), steps);
}

TEST_F(GradingWheelsTest, KeysStepHueAndAmountAndTheStripWithinTheirLimits) {
  // One key step from a given start. Both values are set anew for each case, so the cases don't
  // depend on their order.
  struct Case {
    const char *name;
    double hue, sat;
    ColorWheelCanvas::Direction direction;
    Qt::KeyboardModifiers modifiers;
    double expectedHue, expectedSat;
  };
  using D = ColorWheelCanvas::Direction;
  // A plain step is 1 degree or 0.01 of amount, Shift makes the hue step 10 degrees and Alt makes
  // the amount step 0.001. Hue wraps: 0 - 1 gives 359, 359.5 + 1 gives 0.5 and 5 - 10 gives 355.
  // Amount is clamped instead: 0.995 + 0.01 stops at 1.
  const Case cases[] = {
      {"left wraps below 0", 0, 0.5, D::Left, {}, 359, 0.5},
      {"right wraps past 360", 359.5, 0.5, D::Right, {}, 0.5, 0.5},
      {"shift steps ten degrees", 5, 0.5, D::Left, Qt::ShiftModifier, 355, 0.5},
      {"shift wins over alt", 5, 0.5, D::Right, Qt::ShiftModifier | Qt::AltModifier, 15, 0.5},
      {"up stops at full amount", 10, 0.995, D::Up, {}, 10, 1},
      {"down stops at none", 10, 0, D::Down, {}, 10, 0},
      {"alt steps a tenth", 10, 0.5, D::Up, Qt::AltModifier, 10, 0.501},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    setRecipeValue("shadowHue", c.hue);
    setRecipeValue("shadowSat", c.sat);
    shadows()->nudge(c.direction, c.modifiers);
    EXPECT_NEAR(recipe("shadowHue"), c.expectedHue, 1e-9);
    EXPECT_NEAR(recipe("shadowSat"), c.expectedSat, 1e-9);
  }
  LumStripView *strip = cell(0)->strip();
  setRecipeValue("shadowLum", 0.95);
  // Reaching 1 from 0.95 takes a step of at least 0.05, so Shift wins over Alt on the strip too.
  // Alt alone then moves it by 0.001, down to 0.999.
  strip->nudge(+1, Qt::ShiftModifier | Qt::AltModifier);
  EXPECT_EQ(recipe("shadowLum"), 1);
  strip->nudge(-1, Qt::AltModifier);
  EXPECT_NEAR(recipe("shadowLum"), 0.999, 1e-9);

  // Focused, they claim the arrows from the menus.
  for (QWidget *control : {static_cast<QWidget *>(shadows()), static_cast<QWidget *>(strip)}) {
    // Qt sends ShortcutOverride before it matches a key against shortcuts. A widget that accepts
    // it gets the key as an ordinary press instead.
    QKeyEvent up(QEvent::ShortcutOverride, Qt::Key_Up, Qt::NoModifier);
    // A new key event starts out accepted, so without this the check would pass even for a widget
    // that took no notice of it.
    up.ignore();
    QCoreApplication::sendEvent(control, &up);
    EXPECT_TRUE(up.isAccepted());
  }
}

TEST_F(GradingWheelsTest, AssistiveTechnologyReadsAndAdjustsEachWheelAndStrip) {
  QAccessibleInterface *wheel = QAccessible::queryAccessibleInterface(shadows());
  ASSERT_TRUE(wheel);
  EXPECT_EQ(wheel->text(QAccessible::Name), "Shadows hue and saturation");
  EXPECT_EQ(wheel->text(QAccessible::Value), "Saturation 0, neutral. Adjusting hue");
  EXPECT_EQ(wheel->childCount(), 0);
  // Increase and decrease act on one quantity at a time, hue at first. The "Adjust saturation"
  // action switches them over, and the value text ends with the quantity now in force, so a
  // listener knows what the next step will change.
  QAccessibleActionInterface *actions = wheel->actionInterface();
  ASSERT_TRUE(actions);
  setRecipeValue("shadowSat", 0.25);
  EXPECT_EQ(wheel->text(QAccessible::Value), "Hue 210 degrees, saturation 25. Adjusting hue");
  actions->doAction(QAccessibleActionInterface::increaseAction());
  EXPECT_EQ(recipe("shadowHue", 210), 211);
  actions->doAction(QStringLiteral("Adjust saturation"));
  EXPECT_EQ(wheel->text(QAccessible::Value), "Hue 211 degrees, saturation 25. Adjusting saturation");
  // One step is a hundredth of the amount, 0.25 to 0.24, which is a whole unit in the spoken
  // value.
  actions->doAction(QAccessibleActionInterface::decreaseAction());
  EXPECT_NEAR(recipe("shadowSat"), 0.24, 1e-9);
  actions->doAction(QStringLiteral("Reset"));
  EXPECT_EQ(recipe("shadowHue"), 210);
  EXPECT_EQ(recipe("shadowSat"), 0);

  QAccessibleInterface *strip = QAccessible::queryAccessibleInterface(cell(0)->strip());
  ASSERT_TRUE(strip);
  EXPECT_EQ(strip->text(QAccessible::Name), "Shadows luminance");
  EXPECT_EQ(strip->text(QAccessible::Value), "+0");
  strip->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
  EXPECT_EQ(strip->text(QAccessible::Value), "-1");
}

TEST_F(GradingWheelsTest, BalanceAndBlendWriteTheSplitAcrossTheirRanges) {
  // Dragged past either end of their tracks.
  kit::SliderTrack *balance = content->balance()->track();
  // Taken from the balance track and used for the blend track as well.
  const int middle = balance->height() / 2;
  // Balance runs from -1 to 1, so its zero sits at fraction 0.5, where the drag begins. Ending 200
  // pixels left of the track must give exactly -1. Blend runs up to 1 and is dragged from its left
  // end past the right one.
  drag(balance, QPoint(int(balance->xForFraction(0.5)), middle), QPoint(-200, middle));
  kit::SliderTrack *blend = content->blend()->track();
  drag(blend, QPoint(int(blend->xForFraction(0)), middle), QPoint(blend->width() + 200, middle));
  EXPECT_EQ(recipe("splitBalance"), -1);
  EXPECT_EQ(recipe("splitBlend"), 1);
}

// A drag of the wheel, its strip or a slider that rests in the middle, far
// longer than the coalescing delay, is still one history step.
TEST_F(GradingWheelsTest, ADragThatPausesIsOneStep) {
  // Derived from the session's own delay, so the pause stays four times as long if that constant
  // changes.
  const int longPauseMs = 4 * kit::timerIntervalMs(session::EditSession::coalescedCommitDelay);
  const auto moveTo = [](QWidget *widget, QPoint to) {
    QMouseEvent move(QEvent::MouseMove, QPointF(to), widget->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
  };
  kit::SliderTrack *balance = content->balance()->track();
  struct Case {
    const char *name;
    QWidget *widget;
    QPoint from;
    QPoint step;
  };
  // The steps are small, so that two of them, 12 to 20 pixels in total, give two separate changes
  // with a pause after each.
  const Case cases[] = {
      {"wheel", shadows(), centreOf(shadows()), {6, 0}},
      {"strip", cell(0)->strip(), centreOf(cell(0)->strip()), {8, 0}},
      {"slider", balance, {int(balance->xForFraction(0.5)), balance->height() / 2}, {10, 0}},
  };
  for (const Case &c : cases) {
    // Read again for each case, since the three drags add to the same history.
    const qsizetype steps = session.history().size();
    QTest::mousePress(c.widget, Qt::LeftButton, {}, c.from);
    for (int i = 1; i <= 2; ++i) {
      moveTo(c.widget, c.from + i * c.step);
      vornel::test::runEventLoopFor(longPauseMs);
      // The button is still held, so outlasting the delay must not commit. Otherwise one drag with
      // two pauses would need several undos.
      EXPECT_EQ(session.history().size(), steps) << c.name << " pause " << i;
    }
    // Releases where the last move ended, so the release brings no new value and simply lets the
    // waiting change land.
    QTest::mouseRelease(c.widget, Qt::LeftButton, {}, c.from + 2 * c.step);
    settleHistory();
    EXPECT_EQ(session.history().size(), steps + 1) << c.name;
  }
}

}  // namespace
}  // namespace vornel::develop
