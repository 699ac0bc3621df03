/*
 * Places child widgets in rows of equal columns whose count follows the width. Adding a tile and
 * resizing both run place(), which shares columns() and rowHeight() with heightForWidth(), so the
 * height reported to a layout matches the rows placed.
 */
#include "presets/views/tile_grid.h"

#include <algorithm>

namespace vornel::presets {

TileGrid::TileGrid(int minimumColumnWidth, int gap, QWidget *parent)
    : QWidget(parent), minimumColumnWidth_(minimumColumnWidth), gap_(gap) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void TileGrid::addTile(QWidget *tile) {
  tile->setParent(this);
  tiles_.append(tile);
  tile->show();
  updateGeometry();
  place();
}

// Adding one gap to the width pays for the gap the last column lacks: with minimum 100 and gap 10,
// width 320 gives 330 / 110 = 3.
int TileGrid::columns(int width) const { return std::max(1, (width + gap_) / (minimumColumnWidth_ + gap_)); }

int TileGrid::rowHeight() const {
  int height = 0;
  for (const QWidget *tile : tiles_) height = std::max(height, tile->sizeHint().height());
  return height;
}

int TileGrid::heightForWidth(int width) const {
  if (tiles_.isEmpty()) return 0;
  const int rows = int((tiles_.size() + columns(width) - 1) / columns(width));
  return rows * rowHeight() + (rows - 1) * gap_;
}

QSize TileGrid::sizeHint() const { return {minimumColumnWidth_, heightForWidth(minimumColumnWidth_)}; }

QSize TileGrid::minimumSizeHint() const { return {minimumColumnWidth_, 0}; }

void TileGrid::resizeEvent(QResizeEvent *) { place(); }

void TileGrid::place() {
  const int count = columns(width());
  const double columnWidth = double(width() - (count - 1) * gap_) / count;
  const int height = rowHeight();
  for (qsizetype i = 0; i < tiles_.size(); ++i) {
    const int column = int(i % count);
    const int row = int(i / count);
    // Both edges are cut from unrounded positions, so rounding doesn't build up: width 101, two
    // columns and gap 10 give 0 to 45 and 55 to 101.
    const int left = int(column * (columnWidth + gap_));
    const int right = int((column + 1) * (columnWidth + gap_) - gap_);
    tiles_[i]->setGeometry(left, row * (height + gap_), right - left, height);
  }
}

}  // namespace vornel::presets
