/*
 * Lays items out in equal columns whose number follows from the width, with one height for all
 * rows. columnsFor() and rowHeight() feed both heightForWidth() and setGeometry(), so the height
 * asked for matches the rows placed. The layout owns its items until takeAt() hands one over, and
 * the destructor deletes those that remain.
 */
#include "kit/views/adaptive_grid.h"

#include <QWidget>

#include <algorithm>

namespace vornel::kit {

AdaptiveGrid::AdaptiveGrid(int minColumnWidth, int spacing, QWidget *parent)
    : QLayout(parent), minColumnWidth_(minColumnWidth), gap_(spacing) {
  setContentsMargins(0, 0, 0, 0);
}

AdaptiveGrid::~AdaptiveGrid() {
  while (QLayoutItem *item = takeAt(0)) delete item;
}

// Each column brings one gap except the last, so a gap is added to the width first: with columns
// of 100 and gaps of 10, 320 gives 330 / 110 = 3, and 319 gives 2.
int AdaptiveGrid::columnsFor(int width) const { return std::max(1, (width + gap_) / (minColumnWidth_ + gap_)); }

void AdaptiveGrid::addItem(QLayoutItem *item) { items_.append(item); }

QLayoutItem *AdaptiveGrid::itemAt(int index) const { return items_.value(index); }

QLayoutItem *AdaptiveGrid::takeAt(int index) {
  if (index < 0 || index >= items_.size()) return nullptr;
  return items_.takeAt(index);
}

int AdaptiveGrid::rowHeight() const {
  int height = 0;
  for (const QLayoutItem *item : items_) height = std::max(height, item->sizeHint().height());
  return height;
}

int AdaptiveGrid::heightForWidth(int width) const {
  if (items_.isEmpty()) return 0;
  const int columns = columnsFor(width);
  // Rounds up so a partly filled row counts: 7 items in 3 columns need 3 rows.
  const int rows = int((items_.size() + columns - 1) / columns);
  return rows * rowHeight() + (rows - 1) * gap_;
}

QSize AdaptiveGrid::sizeHint() const {
  const int columns = std::max<int>(1, int(items_.size()));
  const int width = columns * minColumnWidth_ + (columns - 1) * gap_;
  return {width, heightForWidth(width)};
}

QSize AdaptiveGrid::minimumSize() const { return {minColumnWidth_, heightForWidth(minColumnWidth_)}; }

void AdaptiveGrid::setGeometry(const QRect &rect) {
  QLayout::setGeometry(rect);
  if (items_.isEmpty()) return;
  const int columns = columnsFor(rect.width());
  const double columnWidth = (rect.width() - (columns - 1) * gap_) / double(columns);
  const int height = rowHeight();
  for (int i = 0; i < items_.size(); ++i) {
    const int row = i / columns;
    const int column = i % columns;
    // Both edges are truncated from exact positions, so lost fractions do not add up: 321 wide
    // with gaps of 10 gives three columns of 100, 100 and 101.
    const int left = rect.left() + int(column * (columnWidth + gap_));
    const int right = rect.left() + int((column + 1) * columnWidth + column * gap_);
    items_[i]->setGeometry(QRect(left, rect.top() + row * (height + gap_), right - left, height));
  }
}

}  // namespace vornel::kit
