#include <gtest/gtest.h>

#include "shell/views/window_registry.h"

#include <QScreen>

namespace vornel::shell {
namespace {

// Without a window manager a new top-level window would open at the
// screen's top-left corner, over the desktop's panels.
TEST(WindowRegistry, ANewWindowOpensCentredOnTheMainWindow) {
  WindowRegistry windows;
  windows.setFactory(QStringLiteral("main"), [] {
    auto *main = new QWidget;
    main->setGeometry(80, 60, 600, 400);
    return main;
  });
  windows.setFactory(QStringLiteral("about"), [] {
    auto *about = new QWidget;
    about->resize(300, 200);
    return about;
  });
  QWidget *main = windows.open(QStringLiteral("main"));
  ASSERT_TRUE(main);
  QWidget *about = windows.open(QStringLiteral("about"));
  ASSERT_TRUE(about);
  const QRect frame = main->frameGeometry();
  const QRect screen = main->screen()->availableGeometry();
  ASSERT_TRUE(screen.contains(frame)) << "the test's main window must fit the offscreen screen";
  EXPECT_EQ(about->pos(), frame.topLeft() + QPoint((frame.width() - 300) / 2, (frame.height() - 200) / 2));
  delete about;
  delete main;
}

}  // namespace
}  // namespace vornel::shell
