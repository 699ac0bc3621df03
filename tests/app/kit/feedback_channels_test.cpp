#include "kit/action_hud_center.h"
#include "kit/timing.h"
#include "kit/toast_center.h"
#include "qt_event_loop.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vornel::kit {
namespace {

using namespace std::chrono_literals;

// Timers run twice as fast: the HUD clears 450 ms after its last show, a
// toast leaves after 1.6 s. Checks that something has not happened yet stay
// far before its timer, so a loaded machine does not fail them.
class FeedbackChannelsTest : public ::testing::Test {
 protected:
  void SetUp() override { test::ensureCoreApplication(); }

  AcceleratedTiming fast_{2};
  ScopedTimingSource scope_{fast_};
};

TEST_F(FeedbackChannelsTest, HUDKeepsTheLastLineUntilLingeringAfterTheLastShow) {
  ActionHUDCenter hud;
  QSignalSpy changes(&hud, &ActionHUDCenter::textChanged);
  hud.show("Undid · Exposure");
  // The GUI thread holds still between the shows, so no clear can come in
  // between however loaded the machine is; the first show's clear falls due
  // 150 ms after the second show.
  QThread::msleep(300);
  QElapsedTimer sinceLast;
  sinceLast.start();
  hud.show("Redid · Exposure");
  EXPECT_EQ(hud.text(), "Redid · Exposure");
  hud.show("Undid · Exposure");
  EXPECT_EQ(hud.text(), "Undid · Exposure");
  ASSERT_TRUE(test::runEventLoopUntil([&] { return !hud.text(); }, 30000));
  // Timers fire late, never early by more than a few percent.
  EXPECT_GE(sinceLast.elapsed(), timerIntervalMs(ActionHUDCenter::lingering) * 9 / 10);
  EXPECT_EQ(changes.count(), 4);  // three texts in turn, one clear
}

TEST_F(FeedbackChannelsTest, HUDShowingTheSameTextAgainNotifiesNobodyAndEmptyTextStillShows) {
  ActionHUDCenter hud;
  QSignalSpy changes(&hud, &ActionHUDCenter::textChanged);
  hud.show("Saved");
  hud.show("Saved");
  EXPECT_EQ(changes.count(), 1);
  hud.show("");
  EXPECT_EQ(hud.text(), QString(""));
  ASSERT_TRUE(test::runEventLoopUntil([&] { return !hud.text(); }, 30000));
}

TEST_F(FeedbackChannelsTest, ToastsAreNeverMergedAndEachLeavesOnItsOwnTimer) {
  ToastCenter toasts;
  toasts.show("Exported 3 photos");
  toasts.show("Exported 3 photos");
  ASSERT_EQ(toasts.items().size(), 2);
  EXPECT_NE(toasts.items()[0].id, toasts.items()[1].id);
  EXPECT_EQ(toasts.items()[0].kind, ToastKind::Success);

  QList<QStringList> seen;
  QObject::connect(&toasts, &ToastCenter::itemsChanged, [&] {
    QStringList messages;
    for (const ToastItem &item : toasts.items()) messages.append(item.message);
    seen.append(messages);
  });
  // The GUI thread holds still, so the first two cannot leave before the third comes.
  QThread::msleep(300);
  toasts.show("Third", ToastKind::Warning);
  ASSERT_TRUE(test::runEventLoopUntil([&] { return toasts.items().isEmpty(); }, 30000));
  // Shown later, left later: the two equal ones went first, one at a time.
  const QList<QStringList> expected{
      {"Exported 3 photos", "Exported 3 photos", "Third"}, {"Exported 3 photos", "Third"}, {"Third"}, {}};
  EXPECT_EQ(seen, expected);
}

TEST_F(FeedbackChannelsTest, DismissRemovesOnlyThatToastAndItsLaterTimerFindsNothing) {
  ToastCenter toasts;
  toasts.show("First", ToastKind::Failure);
  toasts.show("Second");
  const QUuid first = toasts.items()[0].id;
  QSignalSpy changes(&toasts, &ToastCenter::itemsChanged);
  toasts.dismiss(first);
  ASSERT_EQ(toasts.items().size(), 1);
  EXPECT_EQ(toasts.items()[0].message, "Second");
  toasts.dismiss(QUuid::createUuid());  // unknown: nothing changes
  EXPECT_EQ(toasts.items().size(), 1);
  EXPECT_EQ(changes.count(), 2);
  ASSERT_TRUE(test::runEventLoopUntil([&] { return toasts.items().isEmpty(); }, 30000));
}

TEST_F(FeedbackChannelsTest, TimersOfAChannelThatIsGoneDoNothing) {
  auto toasts = std::make_unique<ToastCenter>();
  auto hud = std::make_unique<ActionHUDCenter>();
  toasts->show("Gone soon");
  hud->show("Gone soon");
  toasts.reset();
  hud.reset();
  test::runEventLoopFor(1800);  // past both timers; a sanitizer would catch a touch
}

TEST_F(FeedbackChannelsTest, AnEqualListAssignedNotifiesNobody) {
  ToastCenter toasts;
  toasts.show("One");
  QSignalSpy changes(&toasts, &ToastCenter::itemsChanged);
  toasts.setItems(toasts.items());
  EXPECT_EQ(changes.count(), 0);
}

// Records the durations the channel's timers are asked for, and runs them at once.
class RecordingTiming final : public TimingSource {
 public:
  std::chrono::milliseconds timerInterval(std::chrono::nanoseconds specified) const override {
    asked.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(specified));
    return 1ms;
  }
  mutable std::vector<std::chrono::milliseconds> asked;
};

TEST(FeedbackChannelsTimingTest, ALongToastStaysUntilItCouldBeRead) {
  test::ensureCoreApplication();
  RecordingTiming recording;
  const ScopedTimingSource scope(recording);
  ToastCenter toasts;
  const QString leftOut = QStringLiteral(
      "1 Canon CR2 file in “Wallpapers” was left out — Vornel reads DNG, Sony ARW, Canon CR3, and Nikon NEF RAW "
      "today.");
  toasts.show("Added folder to library");
  toasts.show(leftOut, ToastKind::Warning);
  toasts.show(QString(400, u'x'), ToastKind::Failure);
  const std::vector<std::chrono::milliseconds> expected{3200ms, 60ms * int(leftOut.size()), 10000ms};
  EXPECT_EQ(recording.asked, expected);
  EXPECT_GT(recording.asked[1], 6s);
  ASSERT_TRUE(test::runEventLoopUntil([&] { return toasts.items().isEmpty(); }, 30000));
}

TEST(FeedbackChannelsTimingTest, RealLifetimesAreTheUsersOnes) {
  EXPECT_EQ(timerIntervalMs(ActionHUDCenter::lingering), 900);
  EXPECT_EQ(timerIntervalMs(ToastCenter::lifetime), 3200);
}

}  // namespace
}  // namespace vornel::kit
