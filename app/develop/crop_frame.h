#pragma once

// The crop frame on the canvas, without its widget: its corners on the photo
// R as the canvas shows it, what a press grabs, and the crop a drag of that
// part makes. The frame turns about its own centre by the crop's angle; a
// drag works in the frame's own axes so a turned frame resizes along its
// sides.

#include "document/crop.h"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <array>

namespace vornel::develop {

enum class CropHandle { None, Move, TopLeft, Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left };

struct CropFrame {
  // Parts of the frame are grabbed from this far, and it is never drawn
  // narrower than this by a drag (points).
  static constexpr double reach = 16;
  static constexpr double minimumSize = 16;

  QPointF centre;
  double halfWidth = 0;
  double halfHeight = 0;
  double angle = 0;                      // radians, clockwise on screen
  std::array<QPointF, 4> corners;        // top-left, top-right, bottom-right, bottom-left
  std::array<QPointF, 4> edgeMidpoints;  // top, right, bottom, left

  static CropFrame of(const bridge::CropM &crop, const QRectF &r);
  CropHandle hitTest(QPointF point) const;
};

// The crop a drag of `handle` from `startTouch` to `point` makes of `start`:
// a move follows the pointer's travel on screen; an edge or corner goes to
// the pointer itself and swaps with the opposite one when dragged past it.
// The turned frame stays on the photo: a move stops at the photo's edges and
// slides along them, and an edge or corner stops where it would leave it.
bridge::CropM draggedCrop(const bridge::CropM &start, CropHandle handle, QPointF startTouch, QPointF point,
                          const QRectF &r);

// "50 by 33 percent; position 10, 13".
QString cropAccessibilityValue(const bridge::CropM &crop);

}  // namespace vornel::develop
