/*
 * Turns the split fraction and hover amount into canvas rectangles for the divider line, label and
 * drag handle, all hung on one x position and on the visible part of the photo.
 */
#include "develop/split_divider_placement.h"

#include "session/viewport_physics.h"

#include <algorithm>
#include <cmath>

namespace vornel::develop {

SplitDividerPlacement SplitDividerPlacement::place(const QRectF &displayed, QSizeF canvasSize, double fraction,
                                                   double hover) {
  SplitDividerPlacement out;
  out.visible = displayed.intersected(QRectF(QPointF(0, 0), canvasSize));
  const QRectF &v = out.visible;
  out.dividerX = session::ViewportPhysics::splitLogicalX(fraction, displayed, canvasSize);
  const double s = out.dividerX;
  // A non-finite hover counts as none. At 0 the line is 1 wide at opacity 0.7; at 1 it starts at s
  // - 1, is 2 wide and has opacity 0.95.
  const double h = std::isfinite(hover) ? std::clamp(hover, 0.0, 1.0) : 0.0;
  out.line = QRectF(s - h, v.top(), 1 + h, std::max(v.height(), 0.0));
  out.lineOpacity = 0.7 + 0.25 * h;
  // The label never leaves the canvas's left edge.
  out.labelTopLeft = QPointF(std::max(s - 50, 4.0), v.top() + 8);
  const double handleHeight = std::max(v.height(), 1.0);
  out.handle = QRectF(s - handleWidth / 2, v.center().y() - handleHeight / 2, handleWidth, handleHeight);
  return out;
}

QString splitLabelText(bool referenceCompared) {
  return referenceCompared ? QStringLiteral("Reference") : QStringLiteral("Before");
}

}  // namespace vornel::develop
