/*
 * Shows the real shortcuts window and measures the label and key widgets found by object name. It
 * then scrolls the sheet by code, since both scroll bars are switched off.
 */
#include <gtest/gtest.h>

#include "shell/views/shortcuts_window.h"

#include <QLabel>
#include <QScrollBar>

namespace vornel::shell {
namespace {

TEST(ShortcutsWindow, LabelsStartAtOneXAndTheSheetScrollsWithoutBars) {
  ShortcutsWindow window;
  window.show();
  EXPECT_EQ(window.size(), QSize(420, 560));
  EXPECT_EQ(window.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(window.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

  const QList<QLabel *> labels = window.widget()->findChildren<QLabel *>(QStringLiteral("shortcuts.label"));
  const QList<QLabel *> keys = window.widget()->findChildren<QLabel *>(QStringLiteral("shortcuts.keys"));
  // Fatal, because labels.first() below needs a list that is not empty.
  ASSERT_EQ(labels.size(), 30);
  ASSERT_EQ(keys.size(), labels.size());
  const int start = labels.first()->geometry().left();
  for (const QLabel *label : labels) {
    EXPECT_EQ(label->geometry().left(), start) << label->text().toStdString();
    EXPECT_LE(label->geometry().right(), window.viewport()->width()) << label->text().toStdString();
  }
  for (const QLabel *key : keys) {
    EXPECT_GE(key->width(), ShortcutsWindow::keysColumnWidth);
    // The column width is only a minimum: a key text longer than that must widen its widget, or
    // its end would be cut off.
    EXPECT_GE(key->width(), key->fontMetrics().horizontalAdvance(key->text())) << key->text().toStdString();
  }

  // Taller than the window: it scrolls, though no bar is shown.
  ASSERT_GT(window.widget()->height(), 560);
  EXPECT_FALSE(window.verticalScrollBar()->isVisible());
  // When the content fits, the maximum is 0, so a value above 0 proves a real scroll range.
  window.verticalScrollBar()->setValue(window.verticalScrollBar()->maximum());
  EXPECT_GT(window.verticalScrollBar()->value(), 0);
}

}  // namespace
}  // namespace vornel::shell
