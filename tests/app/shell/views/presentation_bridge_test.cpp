/*
 * Drives a PresentationBridge, which keeps a window's full screen state and toolbar in step with a
 * boolean that lives elsewhere. The first fixture uses a scripted window whose transitions finish
 * when a test calls arrive(), so the time between asking and arriving can be examined. The second
 * uses a real QMainWindow and waits for the platform. In both, a test writes the value, calls
 * update() and lets the event loop run, because the bridge acts on a later turn and not inside the
 * call.
 */
#include <gtest/gtest.h>

#include "shell/views/presentation_bridge.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolBar>

namespace vornel::shell {
namespace {

using namespace std::chrono_literals;

// A window that enters and leaves full screen only when told to report, or
// never: what a refusing window manager looks like.
class ScriptedWindow : public PresentationWindow {
 public:
  bool isFullScreen() const override { return full; }
  // Only counts the request. The state changes in arrive(), so without that call the window stays
  // as it was.
  void toggleFullScreen() override { ++toggles; }
  void setToolbarVisible(bool visible) override { toolbarVisible = visible; }
  bool receivesKeysFor(const QObject *) const override { return true; }

  // The window finishes the transition it was asked for.
  void arrive() {
    // The state flips before the signal goes out, so a slot that asks isFullScreen() gets the new
    // answer.
    full = !full;
    emit full ? enteredFullScreen() : leftFullScreen();
  }

  bool full = false;
  bool toolbarVisible = true;
  int toggles = 0;
};

// The value presentation lives in, as the viewport keeps it.
struct Presenting {
  bool value = false;
  // Both lambdas keep `this`, so a Presenting must stay in place and outlive the bridge that holds
  // its binding.
  kit::Binding<bool> binding() {
    return {[this] { return value; }, [this](bool on) { value = on; }};
  }
};

class PresentationBridgeTest : public ::testing::Test {
 protected:
  PresentationBridgeTest() : bridge_(presenting_.binding(), [this] { return &window_; }) {}

  void set(bool on) {
    presenting_.value = on;
    bridge_.update();
    // update() only queues the sync; running the events here means the bridge has acted by the
    // time set() returns.
    QCoreApplication::processEvents();
  }

  Presenting presenting_;
  ScriptedWindow window_;
  PresentationBridge bridge_;
};

TEST_F(PresentationBridgeTest, PresentationEntersFullScreenAndHidesTheToolbarOnceThere) {
  set(true);
  EXPECT_EQ(window_.toggles, 1);
  EXPECT_TRUE(window_.toolbarVisible);  // not yet full screen
  EXPECT_TRUE(bridge_.escapeMonitorInstalled());
  window_.arrive();
  EXPECT_FALSE(window_.toolbarVisible);
  EXPECT_FALSE(bridge_.fullscreenTransitionInFlight());

  set(false);
  // The toolbar returns as soon as presentation ends, before the window has reported leaving.
  EXPECT_TRUE(window_.toolbarVisible);
  EXPECT_FALSE(bridge_.escapeMonitorInstalled());
  EXPECT_EQ(window_.toggles, 2);
  window_.arrive();
  EXPECT_FALSE(bridge_.presentationOwnsFullscreen());
}

TEST_F(PresentationBridgeTest, QuickOnOffAsksOnceAndLeavesRightAfterArriving) {
  set(true);
  set(false);
  set(true);
  set(false);
  // The first `true` made the one request; the three changes after it fell inside that transition
  // and asked for nothing.
  EXPECT_EQ(window_.toggles, 1);
  window_.arrive();  // presentation ended on the way in
  EXPECT_EQ(window_.toggles, 2);
  EXPECT_TRUE(bridge_.fullscreenTransitionInFlight());
  window_.arrive();
  EXPECT_FALSE(window_.full);
  EXPECT_TRUE(window_.toolbarVisible);
}

TEST_F(PresentationBridgeTest, UpdatesInOneTurnMakeOneSync) {
  presenting_.value = true;
  for (int i = 0; i < 50; ++i) bridge_.update();
  EXPECT_EQ(window_.toggles, 0);  // nothing before the next turn
  QCoreApplication::processEvents();
  EXPECT_EQ(window_.toggles, 1);
}

TEST_F(PresentationBridgeTest, AFullScreenTheUserEnteredOnlyLosesAndRegainsItsToolbar) {
  // Reported while the value is false, so the bridge made no request and does not own this full
  // screen.
  window_.arrive();  // the user's own full screen
  set(true);
  EXPECT_FALSE(window_.toolbarVisible);
  set(false);
  EXPECT_TRUE(window_.toolbarVisible);
  EXPECT_TRUE(window_.full);
  EXPECT_EQ(window_.toggles, 0);
}

TEST_F(PresentationBridgeTest, LeavingFullScreenAnyOtherWayEndsPresentation) {
  set(true);
  window_.arrive();
  // Leaving without having been asked turns the value itself off, through the binding.
  window_.arrive();  // the window manager took it out
  EXPECT_FALSE(presenting_.value);
  EXPECT_TRUE(window_.toolbarVisible);
  EXPECT_FALSE(bridge_.escapeMonitorInstalled());
}

TEST_F(PresentationBridgeTest, AWindowThatNeverReportsRecovers) {
  // Shortens the bridge's own wait; the 30000 ms below is just the upper limit for the test.
  bridge_.setTransitionTimeout(50ms);
  set(true);
  ASSERT_TRUE(bridge_.fullscreenTransitionInFlight());
  // Still not full screen when the wait ends: presentation could not start.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !bridge_.fullscreenTransitionInFlight(); }, 30000));
  EXPECT_FALSE(bridge_.presentationOwnsFullscreen());
  EXPECT_FALSE(presenting_.value);
  EXPECT_TRUE(window_.toolbarVisible);

  // One that got there without saying so is taken as presenting.
  window_.full = false;
  set(true);
  // Set without a signal, so the bridge can find out only by asking the window when its wait ends.
  window_.full = true;
  EXPECT_TRUE(QTest::qWaitFor([&] { return !bridge_.fullscreenTransitionInFlight(); }, 30000));
  EXPECT_TRUE(presenting_.value);
  EXPECT_TRUE(bridge_.presentationOwnsFullscreen());
  EXPECT_FALSE(window_.toolbarVisible);
}

TEST_F(PresentationBridgeTest, TeardownStopsWatchingButLeavesTheWindow) {
  set(true);
  window_.arrive();
  bridge_.teardown();
  EXPECT_FALSE(bridge_.escapeMonitorInstalled());
  window_.arrive();  // no longer heard
  // The same departure would have cleared the value had the bridge still been listening.
  EXPECT_TRUE(presenting_.value);
}

// On a real main window.
class PresentationOnMainWindowTest : public ::testing::Test {
 protected:
  PresentationOnMainWindowTest()
      : toolbar_(window_.addToolBar(QStringLiteral("main"))),
        port_(&window_, [this](bool visible) { toolbar_->setVisible(visible); }),
        bridge_(presenting_.binding(), [this] { return &port_; }) {
    window_.setCentralWidget(field_ = new QLineEdit);
    window_.resize(800, 600);
    window_.show();
    window_.activateWindow();
    field_->setFocus();
  }

  // Unlike the scripted fixture's set(), this runs no events; the tests wait for the outcome
  // instead.
  void set(bool on) {
    presenting_.value = on;
    bridge_.update();
  }

  // Also true before the queued sync has asked for anything, so tests pair it with the window
  // state they expect.
  bool settled() { return !bridge_.fullscreenTransitionInFlight(); }

  // The order matters: toolbar_ comes from window_, port_ points at window_, and bridge_ reaches
  // port_ through its getter. Destruction runs the other way, so the bridge goes first.
  Presenting presenting_;
  QMainWindow window_;
  QToolBar *toolbar_;
  QLineEdit *field_ = nullptr;
  WidgetPresentationWindow port_;
  PresentationBridge bridge_;
};

TEST_F(PresentationOnMainWindowTest, PresentationGoesFullScreenAndEscapeEndsIt) {
  set(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window_.isFullScreen() && settled(); }, 30000));
  EXPECT_TRUE(toolbar_->isHidden());

  QTest::keyClick(field_, Qt::Key_Escape);
  EXPECT_FALSE(presenting_.value);
  // Presenting tells nobody of a change, so the bridge has to be prompted after Escape has cleared
  // the value.
  bridge_.update();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window_.isFullScreen() && settled(); }, 30000));
  EXPECT_FALSE(toolbar_->isHidden());

  // Without presentation the filter is gone and Escape is the window's again.
  EXPECT_FALSE(bridge_.escapeMonitorInstalled());
}

TEST_F(PresentationOnMainWindowTest, LeavingMaximisedFullScreenReturnsMaximised) {
  window_.showMaximized();
  set(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window_.isFullScreen() && settled(); }, 30000));
  set(false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window_.isFullScreen() && settled(); }, 30000));
  EXPECT_TRUE(window_.isMaximized());
}

TEST_F(PresentationOnMainWindowTest, AUserFullScreenStaysWhenPresentationEnds) {
  window_.showFullScreen();
  QCoreApplication::processEvents();
  set(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return toolbar_->isHidden(); }, 30000));
  set(false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !toolbar_->isHidden(); }, 30000));
  // One more turn, so that a late request to leave full screen would show in the check below.
  QCoreApplication::processEvents();
  EXPECT_TRUE(window_.isFullScreen());
}

TEST_F(PresentationOnMainWindowTest, EscapeInAnOpenAlertClosesTheAlertAndPresentationStays) {
  set(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window_.isFullScreen() && settled(); }, 30000));
  // The box deletes itself on close, and a QPointer then turns null instead of dangling.
  QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Vornel"), QStringLiteral("Quit?"),
                                              QMessageBox::Ok | QMessageBox::Cancel, &window_);
  box->setAttribute(Qt::WA_DeleteOnClose);
  // exec() blocks, so the key press is queued first and runs inside the alert's own loop.
  QTimer::singleShot(0, box, [box] {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box, 30000));
    QTest::keyClick(box, Qt::Key_Escape);
  });
  box->exec();
  EXPECT_TRUE(presenting_.value);
  EXPECT_TRUE(window_.isFullScreen());
}

}  // namespace
}  // namespace vornel::shell
