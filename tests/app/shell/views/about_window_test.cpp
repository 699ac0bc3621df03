#include <gtest/gtest.h>

#include "shell/views/about_window.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

namespace vornel::shell {
namespace {

TEST(AboutWindow, VersionLineAndNotices) {
  EXPECT_EQ(aboutVersionLine(QStringLiteral("1.4.0"), QStringLiteral("212")), QStringLiteral("Version 1.4.0 (212)"));
  EXPECT_EQ(aboutVersionLine(QStringLiteral("1.4.0"), QString()), QStringLiteral("Version 1.4.0 (—)"));

  const QString fallback = QStringLiteral(
      "Third-party notices could not be loaded. See THIRD_PARTY_NOTICES.md in the Vornel source repository.");
  EXPECT_EQ(noticesText(QStringLiteral("/no/such/notices.md")), fallback);
  QTemporaryDir dir;
  QFile broken(dir.filePath(QStringLiteral("notices.md")));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("caf\xe9");
  broken.close();
  EXPECT_EQ(noticesText(broken.fileName()), fallback);
  EXPECT_TRUE(noticesText(QStringLiteral(":/vornel/THIRD_PARTY_NOTICES.md")).contains(QStringLiteral("Bootstrap Icons")));
}

TEST(AboutWindow, UpdateButtonOnlyWithAnAction) {
  AboutWindow without({});
  EXPECT_EQ(without.findChild<QPushButton *>(QStringLiteral("about.checkForUpdates")), nullptr);
  int checks = 0;
  AboutWindow with([&] { ++checks; });
  QPushButton *check = with.findChild<QPushButton *>(QStringLiteral("about.checkForUpdates"));
  ASSERT_NE(check, nullptr);
  check->click();
  EXPECT_EQ(checks, 1);
}

}  // namespace
}  // namespace vornel::shell
