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
  double lineOpacity = 0;
  QPointF labelTopLeft;
  QRectF handle;

  // Hovering the handle widens the line to 2 points, one to the left, and
  // makes it more opaque. `hover` is how far that look has come in, 0 to 1,
  // so the change can be animated.
  static SplitDividerPlacement place(const QRectF &displayed, QSizeF canvasSize, double fraction, double hover);
};

// What the left side shows.
QString splitLabelText(bool referenceCompared);

}  // namespace vornel::develop
