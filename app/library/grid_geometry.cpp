/*
 * Lays out day sections from top to bottom, each a header followed by rows of equal cells, and
 * maps between positions and items. The constructor adds up the section tops once; the lookups
 * then find sections by binary search and rows by division. Cells are a thumbnail plus a filename
 * strip, with spacing between neighbours.
 */
#include "library/grid_geometry.h"

#include <algorithm>
#include <cmath>

namespace vornel::library {

GridGeometry::GridGeometry(double thumbSize, double width, QList<int> sectionCounts)
    : thumbSize_(thumbSize), width_(width), columns_(columnCount(width, thumbSize)), counts_(std::move(sectionCounts)) {
  double y = 0;
  for (int section = 0; section < counts_.size(); ++section) {
    sectionTops_.append(y);
    const int rows = rowsOf(section);
    // Spacing lies only between rows, so n rows have n - 1 gaps. An empty section keeps its header
    // and insets.
    const double itemsHeight = rows * (thumbSize_ + filenameStrip) + std::max(0, rows - 1) * spacing;
    y += headerHeight + insetTop + itemsHeight + insetBottom;
  }
  contentHeight_ = y;
}

int GridGeometry::columnCount(double width, double thumbSize) {
  const double span = thumbSize + spacing;
  if (span <= 0) return 1;
  // The last column needs no gap after it, hence the extra spacing on top. With thumbnails of 100,
  // a spacing of 10 and 320 between the side insets, 330 / 110 gives 3 columns.
  return std::max(1, static_cast<int>(std::floor((std::max(width - 2 * insetSide, thumbSize) + spacing) / span)));
}

// Rounds up: 7 photos in 3 columns give 9 / 3 = 3 rows, and 0 photos give 2 / 3 = 0.
int GridGeometry::rowsOf(int section) const { return (counts_[section] + columns_ - 1) / columns_; }

QRectF GridGeometry::headerRect(int section) const { return QRectF(0, sectionTops_[section], width_, headerHeight); }

QRectF GridGeometry::itemRect(GridIndexPath path) const {
  const int row = path.item / columns_;
  const int column = path.item % columns_;
  return QRectF(insetSide + column * (thumbSize_ + spacing),
                itemsTop(path.section) + row * (thumbSize_ + filenameStrip + spacing), thumbSize_,
                thumbSize_ + filenameStrip);
}

std::optional<GridIndexPath> GridGeometry::itemAt(QPointF point) const {
  const QRectF probe(point, QSizeF(0, 0));
  // The probe needs some height, since sectionsIn takes only sections that start above its bottom.
  // A point exactly on a section's top would otherwise find none.
  for (const int section : sectionsIn(probe.adjusted(0, 0, 0.001, 0.001))) {
    const double rowPitch = thumbSize_ + filenameStrip + spacing;
    const double columnPitch = thumbSize_ + spacing;
    const double dy = point.y() - itemsTop(section);
    const double dx = point.x() - insetSide;
    if (dy < 0 || dx < 0) continue;
    const int row = static_cast<int>(dy / rowPitch);
    const int column = static_cast<int>(dx / columnPitch);
    // Without this, a point right of the last column would count as an item of the next row.
    if (column >= columns_) continue;
    const GridIndexPath path{section, row * columns_ + column};
    if (path.item < counts_[section] && itemRect(path).contains(point)) return path;
  }
  return std::nullopt;
}

QList<int> GridGeometry::sectionsIn(const QRectF &rect) const {
  QList<int> sections;
  // Sections are stacked in order: find the first that ends below the top.
  auto first = std::upper_bound(sectionTops_.begin(), sectionTops_.end(), rect.top());
  // Steps back to the section that holds the top edge: with tops 0, 300 and 700, a top of 350
  // finds index 2 and starts at 1.
  int section = std::max(0, static_cast<int>(first - sectionTops_.begin()) - 1);
  for (; section < counts_.size() && sectionTops_[section] < rect.bottom(); ++section) sections.append(section);
  return sections;
}

QList<GridIndexPath> GridGeometry::itemsIn(const QRectF &rect) const {
  QList<GridIndexPath> items;
  const double rowPitch = thumbSize_ + filenameStrip + spacing;
  for (const int section : sectionsIn(rect)) {
    const int rows = rowsOf(section);
    // The clamps let the range run empty. A rectangle over the header alone gives rows 0 to -1,
    // and one below the items starts at `rows`.
    const int firstRow = std::clamp(static_cast<int>(std::floor((rect.top() - itemsTop(section)) / rowPitch)), 0, rows);
    const int lastRow =
        std::clamp(static_cast<int>(std::floor((rect.bottom() - itemsTop(section)) / rowPitch)), -1, rows - 1);
    for (int row = firstRow; row <= lastRow; ++row)
      for (int column = 0; column < columns_; ++column) {
        const GridIndexPath path{section, row * columns_ + column};
        // Drops the unused places of the last row and cells where the rectangle touches only the
        // gap beside them.
        if (path.item < counts_[section] && itemRect(path).intersects(rect)) items.append(path);
      }
  }
  return items;
}

}  // namespace vornel::library
