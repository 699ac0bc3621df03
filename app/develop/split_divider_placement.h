#pragma once

// Where the before/after divider, its label and its drag handle sit on the
// canvas, for the displayed rectangle d of the split and the canvas size.

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace vornel::develop {

struct SplitDividerPlacement {
  static constexpr double handleWidth = 28;

  QRectF visible;  // d within the canvas
  double dividerX = 0;
  QRectF line;
  QPointF labelTopLeft;
  QRectF handle;

  // Hovering the handle widens the line to 2 points, one to the left.
  static SplitDividerPlacement place(const QRectF &displayed, QSizeF canvasSize, double fraction, bool hovering);
};

// What the left side shows.
QString splitLabelText(bool referenceCompared);

}  // namespace vornel::develop
