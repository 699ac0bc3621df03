/*
 * Covers the update check from version comparison and feed address rules to whole checks against a
 * local HTTP server. The checker fetches the feed with GET, compares its version with the running
 * one and reports through the finished signal, also when no feed is configured.
 */
#include <gtest/gtest.h>

#include "local_http_server.h"
#include "basics/app_defaults.h"
#include "shell/models/update_checker.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace vornel::shell {
namespace {

// Parts compare as numbers, so 1.10.0 is above 1.9.2 although it sorts below it as text. A missing
// part counts as zero, which makes 1.4 equal to 1.4.0.
TEST(UpdateChecker, VersionsCompareNumerically) {
  struct Case {
    const char *a;
    const char *b;
    int expected;
  } cases[] = {{"1.10.0", "1.9.2", 1}, {"1.4", "1.4.0", 0}, {"0.1.0", "0.1.1", -1}, {"2", "10", -1}};
  for (const Case &c : cases)
    EXPECT_EQ(compareVersions(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.expected) << c.a << " " << c.b;
}

TEST(UpdateChecker, FeedMustBeHttpsOrLoopback) {
  struct Case {
    const char *feed;
    bool accepted;
  } cases[] = {{"https://updates.example/feed.json", true}, {"http://127.0.0.1:8080/feed.json", true},
               {"http://localhost/feed.json", true},        {"http://updates.example/feed.json", false},
               {"ftp://updates.example/feed.json", false},  {"", false}};
  for (const Case &c : cases) {
    qputenv("VORNEL_UPDATE_FEED", c.feed);
    EXPECT_EQ(UpdateChecker::feedFromEnvironment().has_value(), c.accepted) << c.feed;
  }
  // The environment belongs to the whole process, so later tests would otherwise inherit the
  // variable.
  qunsetenv("VORNEL_UPDATE_FEED");
}

TEST(UpdateChecker, ChecksAgainstTheFeed) {
  test::LocalHttpServer feed;
  QTemporaryDir dir;
  AppDefaults defaults(dir.filePath(QStringLiteral("settings.json")));
  struct Case {
    const char *body;
    UpdateCheckResult::Kind kind;
    const char *message;
  } cases[] = {
      {R"({"version":"1.4.0","url":"https://vornel.example/download"})", UpdateCheckResult::Kind::Available,
       "Vornel 1.4.0 is available."},
      {R"({"version":"0.1.0","url":"https://vornel.example/download"})", UpdateCheckResult::Kind::UpToDate,
       "You’re running the latest version of Vornel."},
  };
  for (const Case &c : cases) {
    feed.answer("/feed.json", {200, c.body});
    UpdateChecker checker(QUrl(QString::fromStdString(feed.base() + "/feed.json")), QStringLiteral("0.1.0"), defaults);
    // A new spy for each case keeps finished[0] the result of this check.
    QSignalSpy finished(&checker, &UpdateChecker::finished);
    checker.checkNow();
    // wait() counts only signals that arrive after it starts, so a configured check has to answer
    // later, from the event loop.
    ASSERT_TRUE(finished.wait(20000));
    const auto result = finished[0][0].value<UpdateCheckResult>();
    EXPECT_EQ(result.kind, c.kind);
    EXPECT_EQ(result.message(), QString::fromUtf8(c.message));
    if (c.kind == UpdateCheckResult::Kind::Available) {
      EXPECT_EQ(result.downloadURL, QUrl(QStringLiteral("https://vornel.example/download")));
    }
  }
  for (const auto &request : feed.requests()) EXPECT_EQ(request.method, "GET");

  UpdateChecker unconfigured(std::nullopt, QStringLiteral("0.1.0"), defaults);
  QSignalSpy finished(&unconfigured, &UpdateChecker::finished);
  unconfigured.checkNow();
  // Without a feed the signal has to come during checkNow() itself, as no event loop runs before
  // this count.
  ASSERT_EQ(finished.count(), 1);
  EXPECT_EQ(finished[0][0].value<UpdateCheckResult>().message(),
            QStringLiteral("Update checks aren’t set up in this build."));
}

}  // namespace
}  // namespace vornel::shell
