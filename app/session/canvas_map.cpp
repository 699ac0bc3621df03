/*
 * Converts canvas points to picture fractions through rect_, then to frame points through
 * picture_, and back in reverse order. Mask points add a step between frame edges and pixel
 * centres.
 */
#include "session/canvas_map.h"

#include "session/pixel_centre_grid.h"

#include <algorithm>

namespace vornel::session {

QPointF CanvasMap::pictureAt(QPointF p) const {
  // An empty rectangle yields (0, 0) rather than a division by zero.
  if (rect_.width() <= 0 || rect_.height() <= 0) return {};
  return {(p.x() - rect_.left()) / rect_.width(), (p.y() - rect_.top()) / rect_.height()};
}

QPointF CanvasMap::frameAt(QPointF canvasPoint) const { return picture_.frameAt(pictureAt(canvasPoint)); }

QPointF CanvasMap::clampedFrameAt(QPointF canvasPoint) const {
  const QPointF p = pictureAt(canvasPoint);
  // Clamping comes before the frame mapping because a crop's edges need not be the frame's.
  return picture_.frameAt({std::clamp(p.x(), 0.0, 1.0), std::clamp(p.y(), 0.0, 1.0)});
}

QPointF CanvasMap::canvasAt(QPointF framePoint) const {
  const QPointF p = picture_.pictureAt(framePoint);
  return {rect_.left() + p.x() * rect_.width(), rect_.top() + p.y() * rect_.height()};
}

QPointF CanvasMap::maskPointAt(QPointF canvasPoint) const {
  return centresFromEdges(frameAt(canvasPoint), picture_.photoSize());
}

QPointF CanvasMap::canvasAtMaskPoint(QPointF maskPoint) const {
  return canvasAt(edgesFromCentres(maskPoint, picture_.photoSize()));
}

double CanvasMap::frameShortSide() const {
  const QSize picture = picture_.pictureSize(), photo = picture_.photoSize();
  if (picture.width() <= 0) return 0;
  // A 6000 × 4000 photo whose 3000-pixel-wide picture spans 600 points gives 4000 × 600 / 3000 =
  // 800.
  return std::min(photo.width(), photo.height()) * rect_.width() / picture.width();
}

}  // namespace vornel::session
