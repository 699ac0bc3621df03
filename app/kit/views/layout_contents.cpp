/*
 * Empties layouts for refilling and sets up column layouts.
 */
#include "kit/views/layout_contents.h"

#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace vornel::kit {

void deleteLayoutContents(QLayout &layout) {
  while (QLayoutItem *item = layout.takeAt(0)) {
    // A layout item does not own its widget, so deleting the item alone would leave the widget
    // alive.
    delete item->widget();
    delete item->layout();
    delete item;
  }
}

QVBoxLayout *columnOf(QWidget *widget, QMargins margins, int spacing) {
  auto *column = new QVBoxLayout(widget);
  column->setContentsMargins(margins);
  column->setSpacing(spacing);
  return column;
}

}  // namespace vornel::kit
