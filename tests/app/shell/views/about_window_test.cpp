#include <gtest/gtest.h>

#include "shell/views/about_window.h"

#include <QDialog>
#include <QFile>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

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

TEST(AboutWindow, NoticesShowAsWrittenAndReturnClosesThem) {
  AboutWindow about({});
  about.show();
  about.findChild<QPushButton *>(QStringLiteral("about.acknowledgements"))->click();
  QPointer<QDialog> sheet = about.findChild<QDialog *>(QStringLiteral("about.notices"));
  ASSERT_TRUE(sheet);
  const QString shown = sheet->findChild<QPlainTextEdit *>(QStringLiteral("about.notices.text"))->toPlainText();
  EXPECT_TRUE(shown.startsWith(QStringLiteral("# Third-party notices")));
  EXPECT_TRUE(shown.contains(QStringLiteral("| Little CMS 2 |")));
  for (const char *component : {"Qt 6", "LibRaw", "libjpeg-turbo", "libpng", "libtiff", "libwebp", "libheif", "exiv2",
                                "oneTBB", "Highway", "pugixml", "nlohmann-json", "QtKeychain", "Lensfun",
                                "Bootstrap Icons", "EB Garamond"}) {
    EXPECT_TRUE(shown.contains(QString::fromLatin1(component))) << component;
  }
  ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet, 30000));
  QTest::keyClick(sheet, Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.isNull() || !sheet->isVisible(); }, 30000));
}

}  // namespace
}  // namespace vornel::shell
