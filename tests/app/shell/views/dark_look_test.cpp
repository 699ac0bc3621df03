#include <gtest/gtest.h>

#include "shell/views/dark_palette.h"

#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QTest>

#include <functional>
#include <memory>

namespace vornel::shell {
namespace {

// Windows of their own take no colours from the window they open over: the
// folder dialog, a menu popped up from a button, a message box. Once the
// program's look is applied, each is dark all the same.
TEST(DarkLook, DialogsAndMenusAreDark) {
  const QPalette before = QApplication::palette();
  applyDarkLook();
  struct Case {
    const char *name;
    std::function<std::unique_ptr<QWidget>()> make;
  };
  const Case cases[] = {
      {"folder dialog",
       [] {
         auto dialog = std::make_unique<QFileDialog>(nullptr, QStringLiteral("Add Folder"));
         dialog->setOption(QFileDialog::DontUseNativeDialog);
         dialog->setFileMode(QFileDialog::Directory);
         return dialog;
       }},
      {"menu",
       [] {
         auto menu = std::make_unique<QMenu>();
         menu->addAction(QStringLiteral("B&W Film"));
         menu->addAction(QStringLiteral("Warm Fade"));
         return menu;
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<QWidget> window = c.make();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), 30000));
    EXPECT_EQ(window->palette().color(QPalette::Window), darkPalette().color(QPalette::Window));
    const QImage picture = window->grab().toImage();
    EXPECT_LT(picture.pixelColor(picture.width() / 2, picture.height() - 3).lightness(), 64);
  }
  QApplication::setPalette(before);
}

}  // namespace
}  // namespace vornel::shell
