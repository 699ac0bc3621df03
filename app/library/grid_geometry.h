#pragma once

// Where the library grid puts its date headers and cells: fixed t × (t + 20)
// items in rows under a 28-point header per day, scrolling vertically.
// Coordinates are the grid's content coordinates, y pointing down.

#include <QList>
#include <QRectF>

#include <optional>

namespace vornel::library {

struct GridIndexPath {
  int section = 0;
  int item = 0;
  friend bool operator==(const GridIndexPath &, const GridIndexPath &) = default;
};

class GridGeometry {
 public:
  static constexpr double spacing = 4;  // between items and between rows
  static constexpr double insetTop = 4;
  static constexpr double insetSide = 8;
  static constexpr double insetBottom = 8;
  static constexpr double headerHeight = 28;
  static constexpr double filenameStrip = 20;

  // `sectionCounts`: the number of photos of each day, in order.
  GridGeometry(double thumbSize, double width, QList<int> sectionCounts);

  // The whole part of (max(width − 16, t) + 4) / (t + 4), at least 1.
  static int columnCount(double width, double thumbSize);

  int columns() const { return columns_; }
  double thumbSize() const { return thumbSize_; }
  double contentHeight() const { return contentHeight_; }
  QRectF headerRect(int section) const;
  QRectF itemRect(GridIndexPath path) const;
  // The item under a point; nothing over headers, gaps and empty space.
  std::optional<GridIndexPath> itemAt(QPointF point) const;
  // The sections whose header or items meet the rectangle.
  QList<int> sectionsIn(const QRectF &rect) const;
  // The items that meet the rectangle, in order.
  QList<GridIndexPath> itemsIn(const QRectF &rect) const;

 private:
  double itemsTop(int section) const { return sectionTops_[section] + headerHeight + insetTop; }
  int rowsOf(int section) const;

  double thumbSize_;
  double width_;
  int columns_;
  QList<int> counts_;
  QList<double> sectionTops_;
  double contentHeight_ = 0;
};

}  // namespace vornel::library
