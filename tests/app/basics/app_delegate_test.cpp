/*
 * Exercises the delegate that sorts incoming texts into URLs to open and auth callbacks, asks a
 * hook before quitting and counts launches. Texts go in through openTexts with a base folder,
 * signals tell that something arrived, and the drain calls hand the buffered URLs over. The launch
 * count lives in AppDefaults, not in the delegate.
 */
#include <gtest/gtest.h>

#include "basics/app_defaults.h"
#include "basics/app_delegate.h"

#include <QSignalSpy>
#include <QTemporaryDir>

namespace vornel::shell {
namespace {

// Routing keeps each kind's order, announces opens before callbacks, and
// decides by the text as received (QUrl lower-cases schemes).
TEST(AppDelegate, RoutesTextsIntoTheTwoBuffers) {
  struct Case {
    QStringList texts;
    QStringList opens;
    QStringList callbacks;
  } cases[] = {
      {{"vornel://auth/callback?code=1"}, {}, {"vornel://auth/callback?code=1"}},
      {{"VORNEL://auth/callback"}, {"vornel://auth/callback"}, {}},
      {{"vornel:anything"}, {}, {"vornel:anything"}},
      {{"https://example.com/a.jpg"}, {"https://example.com/a.jpg"}, {}},
      {{"a.jpg", "vornel://x", "/photos/b.jpg"}, {"file:///work/photos/a.jpg", "file:///photos/b.jpg"}, {"vornel://x"}},
      {{}, {}, {}},
  };
  for (const Case &c : cases) {
    AppDelegate delegate;
    // Records 1 for the opens signal and 2 for the callbacks signal, so one list shows both the
    // order and the number of emissions.
    QList<int> order;
    QObject::connect(&delegate, &AppDelegate::openURLs, [&] { order.append(1); });
    QObject::connect(&delegate, &AppDelegate::authCallback, [&] { order.append(2); });
    delegate.openTexts(c.texts, QStringLiteral("/work/photos"));
    QStringList opens, callbacks;
    for (const QUrl &url : delegate.drainBufferedOpenURLs()) opens.append(url.toString());
    for (const QUrl &url : delegate.drainBufferedAuthURLs()) callbacks.append(url.toString());
    EXPECT_EQ(opens, c.opens) << c.texts.join(' ').toStdString();
    EXPECT_EQ(callbacks, c.callbacks) << c.texts.join(' ').toStdString();
    // Each signal is expected once per call however many URLs it covers, and not at all for an
    // empty group: two opens and one callback give 1, 2.
    QList<int> expected;
    if (!c.opens.isEmpty()) expected.append(1);
    if (!c.callbacks.isEmpty()) expected.append(2);
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(delegate.drainBufferedOpenURLs().isEmpty());
  }
}

TEST(AppDelegate, BuffersGrowUntilDrained) {
  AppDelegate delegate;
  delegate.openTexts({QStringLiteral("/a.jpg")}, QStringLiteral("/"));
  delegate.openTexts({QStringLiteral("/b.jpg")}, QStringLiteral("/"));
  const QList<QUrl> drained = delegate.drainBufferedOpenURLs();
  ASSERT_EQ(drained.size(), 2);
  EXPECT_EQ(drained[1].toLocalFile(), QStringLiteral("/b.jpg"));
}

TEST(AppDelegate, QuitAsksTheLastHook) {
  AppDelegate delegate;
  // Without a hook the delegate lets the application quit.
  EXPECT_EQ(delegate.shouldTerminate(), TerminateReply::Now);
  delegate.setConfirmTerminate([] { return TerminateReply::Now; });
  // A second hook replaces the first rather than being asked after it.
  delegate.setConfirmTerminate([] { return TerminateReply::Cancel; });
  EXPECT_EQ(delegate.shouldTerminate(), TerminateReply::Cancel);
}

TEST(AppDelegate, CountsLaunches) {
  QTemporaryDir dir;
  AppDefaults defaults(dir.filePath(QStringLiteral("settings.json")));
  AppDelegate delegate;
  EXPECT_FALSE(defaults.contains(AppStorageKeys::launchCount));
  delegate.finishLaunching(defaults);
  EXPECT_EQ(defaults.integer(AppStorageKeys::launchCount), 1);
  delegate.finishLaunching(defaults);
  EXPECT_EQ(defaults.integer(AppStorageKeys::launchCount), 2);
}

}  // namespace
}  // namespace vornel::shell
