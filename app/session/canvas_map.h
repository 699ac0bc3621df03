#pragma once

// The one mapping between the Develop canvas and the photo: the picture the
// canvas shows (the photo as cropped, straightened, keystoned and turned, or
// only turned while the crop or a mask is edited) lies in `rect`, and each
// canvas point is a point of that picture and so of the photo's whole
// frame. Gestures store frame points and overlays draw them back through
// it, so a tool lands on the pixel under the pointer and its outline on the
// content it acts on. Canvas points, origin top-left, y down.

#include "session/crop_mapping.h"

#include <QPointF>
#include <QRectF>

namespace vornel::session {

class CanvasMap {
 public:
  CanvasMap() = default;
  CanvasMap(CropMapping picture, QRectF rect) : picture_(picture), rect_(rect) {}

  // Where the picture lies on the canvas at the current zoom and pan.
  const QRectF &rect() const { return rect_; }
  const CropMapping &picture() const { return picture_; }
  // More than one point each way: a rectangle a point can be measured against.
  bool isUsable() const { return rect_.width() > 1 && rect_.height() > 1; }

  // Fractions of the picture, not clamped.
  QPointF pictureAt(QPointF canvasPoint) const;
  // Fractions of the frame, not clamped.
  QPointF frameAt(QPointF canvasPoint) const;
  // The frame point under the canvas point, a point beside the picture
  // taken at the picture's nearest edge.
  QPointF clampedFrameAt(QPointF canvasPoint) const;
  QPointF canvasAt(QPointF framePoint) const;
  // Masks and brush strokes are stored between the frame's pixel centres,
  // as the engine weighs them (session/pixel_centre_grid.h): the mask point
  // under a canvas point, not clamped, and where a mask point is drawn.
  QPointF maskPointAt(QPointF canvasPoint) const;
  QPointF canvasAtMaskPoint(QPointF maskPoint) const;
  // The frame's shorter side in canvas points: spot radii and brush sizes
  // are fractions of it.
  double frameShortSide() const;

  bool operator==(const CanvasMap &) const = default;

 private:
  CropMapping picture_;
  QRectF rect_;
};

}  // namespace vornel::session
