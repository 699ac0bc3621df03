/*
 * Checks the About window by building it and reading its child widgets, which are looked up by
 * object name, so those names are part of what the tests hold fixed. The two plain functions
 * aboutVersionLine and noticesText are checked first, without a window. The window tests then
 * compare fonts, colours and grabbed pixels with the theme, and click buttons to reach the update
 * callback and the notices dialog. Pixels are grabbed only once the window concerned is exposed.
 */
#include <gtest/gtest.h>

#include "kit/views/buttons.h"
#include "kit/views/theme.h"
#include "shell/views/about_window.h"

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace vornel::shell {
namespace {

TEST(AboutWindow, VersionLineAndNotices) {
  EXPECT_EQ(aboutVersionLine(QStringLiteral("1.4.0"), QStringLiteral("212")), QStringLiteral("Version 1.4.0 (212)"));
  // An empty build number shows as a dash, so the brackets never stand empty.
  EXPECT_EQ(aboutVersionLine(QStringLiteral("1.4.0"), QString()), QStringLiteral("Version 1.4.0 (—)"));

  const QString fallback = QStringLiteral(
      "Third-party notices could not be loaded. See THIRD_PARTY_NOTICES.md in the Vornel source repository.");
  EXPECT_EQ(noticesText(QStringLiteral("/no/such/notices.md")), fallback);
  QTemporaryDir dir;
  QFile broken(dir.filePath(QStringLiteral("notices.md")));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  // The byte E9 opens a three-byte UTF-8 sequence that nothing follows. The file opens and reads,
  // yet is not valid UTF-8, and must give the fallback instead of damaged text.
  broken.write("caf\xe9");
  broken.close();
  EXPECT_EQ(noticesText(broken.fileName()), fallback);
  // A path starting with ":/" is a Qt resource, so this also needs the notices to be linked into
  // the test program.
  EXPECT_TRUE(
      noticesText(QStringLiteral(":/vornel/THIRD_PARTY_NOTICES.md")).contains(QStringLiteral("Bootstrap Icons")));
}

// The window is drawn from the theme: the icon, the display typeface, the
// monospaced caption for the version and the surface colour behind them.
TEST(AboutWindow, DrawnFromTheTheme) {
  AboutWindow about({});
  about.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&about, 30000));
  EXPECT_EQ(about.width(), 300 + 2 * 28);
  const kit::AppIconView *icon = about.findChild<kit::AppIconView *>(QStringLiteral("about.icon"));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->size(), QSize(96, 96));
  struct Case {
    const char *name;
    QFont font;
    QColor colour;
  };
  const Case cases[] = {
      {"about.name", kit::Theme::fraunces(28), kit::Theme::textPrimary()},
      {"about.tagline", kit::Theme::fraunces(13, 380), kit::Theme::textTertiary()},
      {"about.version", kit::Theme::captionMono(), kit::Theme::textSecondary()},
      {"about.credit", kit::Theme::footnote(), kit::Theme::textTertiary()},
      {"about.footnote", kit::Theme::footnote(), kit::Theme::textDisabled()},
  };
  for (const Case &c : cases) {
    const QLabel *label = about.findChild<QLabel *>(QString::fromLatin1(c.name));
    ASSERT_NE(label, nullptr) << c.name;
    EXPECT_EQ(label->font(), c.font) << c.name;
    EXPECT_EQ(label->palette().color(QPalette::WindowText), c.colour) << c.name;
  }
  // The samples lie 4 pixels in from two opposite corners, so the surface colour has to reach
  // across the whole window.
  const QImage picture = about.grab().toImage();
  EXPECT_EQ(picture.pixelColor(4, 4), kit::Theme::surface());
  EXPECT_EQ(picture.pixelColor(picture.width() - 4, picture.height() - 4), kit::Theme::surface());
}

TEST(AboutWindow, UpdateButtonOnlyWithAnAction) {
  // An empty callback leaves the button out altogether; it is not merely disabled.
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
  // The dialog is looked up straight after the click, so the click has to create it and return. A
  // dialog run in a loop of its own would hold the test here.
  about.findChild<QAbstractButton *>(QStringLiteral("about.acknowledgements"))->click();
  QPointer<QDialog> sheet = about.findChild<QDialog *>(QStringLiteral("about.notices"));
  ASSERT_TRUE(sheet);
  const QString shown = sheet->findChild<QPlainTextEdit *>(QStringLiteral("about.notices.text"))->toPlainText();
  // The leading "# " and the table bars below are still there, which shows the Markdown as plain
  // source, not rendered.
  EXPECT_TRUE(shown.startsWith(QStringLiteral("# Third-party notices")));
  EXPECT_TRUE(shown.contains(QStringLiteral("| Little CMS 2 |")));
  for (const char *component :
       {"Qt 6", "LibRaw", "libjpeg-turbo", "libpng", "libtiff", "libwebp", "libheif", "exiv2", "oneTBB", "Highway",
        "pugixml", "nlohmann-json", "QtKeychain", "Lensfun", "Bootstrap Icons", "EB Garamond"}) {
    EXPECT_TRUE(shown.contains(QString::fromLatin1(component))) << component;
  }
  EXPECT_EQ(sheet->size(), QSize(620, 520));
  EXPECT_EQ(sheet->findChild<QLabel *>(QStringLiteral("about.notices.title"))->text(), "Acknowledgements");
  EXPECT_EQ(sheet->findChild<QPushButton *>(QStringLiteral("about.notices.done"))->text(), "Done");
  ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet, 30000));
  // The header row stands on the surface colour above the text.
  const QImage picture = sheet->grab().toImage();
  EXPECT_EQ(picture.pixelColor(4, 4), kit::Theme::surface());
  QTest::keyClick(sheet, Qt::Key_Return);
  // Either outcome counts as closed: the dialog deleted, which empties the QPointer, or just
  // hidden.
  EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.isNull() || !sheet->isVisible(); }, 30000));
}

}  // namespace
}  // namespace vornel::shell
