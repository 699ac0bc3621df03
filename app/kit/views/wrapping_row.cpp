/*
 * Lays out items in lines, with one routine that both measures and places them. heightForWidth
 * runs it without placing and setGeometry runs it with placing, so the height reported and the
 * lines shown follow the same breaks. Empty items, such as hidden widgets, take neither room nor a
 * gap.
 */
#include "kit/views/wrapping_row.h"

#include <QWidget>

#include <algorithm>
#include <limits>

namespace vornel::kit {

WrappingRow::WrappingRow(QWidget *parent, int spacing) : ItemListLayout(parent), gap_(spacing) {}

int WrappingRow::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize WrappingRow::sizeHint() const {
  const QMargins margins = contentsMargins();
  int width = 0;
  int height = 0;
  for (const QLayoutItem *item : items()) {
    if (item->isEmpty()) continue;
    width += (width > 0 ? gap_ : 0) + item->sizeHint().width();
    height = std::max(height, item->sizeHint().height());
  }
  return QSize(width, height).grownBy(margins);
}

QSize WrappingRow::minimumSize() const {
  QSize widest;
  for (const QLayoutItem *item : items())
    if (!item->isEmpty()) widest = widest.expandedTo(item->sizeHint());
  return widest.grownBy(contentsMargins());
}

void WrappingRow::setGeometry(const QRect &rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

int WrappingRow::arrange(const QRect &rect, bool place) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  // One line at a time: its items are known before their common centre is.
  QList<QLayoutItem *> line;
  int lineWidth = 0;
  int lineHeight = 0;
  int y = area.top();
  const auto endLine = [&] {
    if (line.isEmpty()) return;
    int x = area.left();
    for (QLayoutItem *item : line) {
      // An item wider than the row is narrowed to it but keeps its hinted height.
      const QSize size = item->sizeHint().boundedTo(QSize(area.width(), std::numeric_limits<int>::max()));
      if (place) item->setGeometry(QRect(QPoint(x, y + (lineHeight - size.height()) / 2), size));
      x += size.width() + gap_;
    }
    y += lineHeight + gap_;
    line.clear();
    lineWidth = 0;
    lineHeight = 0;
  };
  for (QLayoutItem *item : items()) {
    if (item->isEmpty()) continue;
    const QSize size = item->sizeHint();
    // With a gap of 6 and a width of 100, items of 40 and 50 take 96; one of 10 more would need
    // 112 and starts a new line. The first item of a line is accepted at any width, so no line is
    // left empty.
    if (!line.isEmpty() && lineWidth + gap_ + size.width() > area.width()) endLine();
    lineWidth += (line.isEmpty() ? 0 : gap_) + size.width();
    lineHeight = std::max(lineHeight, size.height());
    line.append(item);
  }
  endLine();
  // Each finished line adds a gap below it, and the last one is taken off: two lines of 20 with a
  // gap of 6 move y by 52 and use 46.
  const int used = y > area.top() ? y - gap_ - area.top() : 0;
  const QMargins margins = contentsMargins();
  return used + margins.top() + margins.bottom();
}

}  // namespace vornel::kit
