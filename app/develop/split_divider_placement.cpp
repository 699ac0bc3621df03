#include "develop/split_divider_placement.h"

#include "session/viewport_physics.h"

#include <algorithm>

namespace vornel::develop {

SplitDividerPlacement SplitDividerPlacement::place(const QRectF &displayed, QSizeF canvasSize, double fraction,
                                                   bool hovering) {
  SplitDividerPlacement out;
  out.visible = displayed.intersected(QRectF(QPointF(0, 0), canvasSize));
  const QRectF &v = out.visible;
  out.dividerX = session::ViewportPhysics::splitLogicalX(fraction, displayed, canvasSize);
  const double s = out.dividerX;
  const double lineWidth = hovering ? 2 : 1;
  out.line = QRectF(hovering ? s - 1 : s, v.top(), lineWidth, std::max(v.height(), 0.0));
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
