/*
 * Converts canvas points to fractions of a picture rectangle and finds the rectangle and x
 * position of the split divider. The divider's x is computed from splitDisplayedImageRect, so both
 * follow the same picture size, zoom and pan.
 */
#include "develop/canvas_geometry.h"

#include "session/edit_session.h"
#include "session/viewport_physics.h"
#include "session/viewport_state.h"

#include <algorithm>
#include <cmath>

namespace vornel::develop {

bool isUsableImageRect(const QRectF &rect) { return rect.width() > 1 && rect.height() > 1; }

QPointF clampedNormalizedPoint(QPointF point, const QRectF &rect) {
  // Guards the divisions below; an empty rectangle answers (0, 0).
  if (rect.width() <= 0 || rect.height() <= 0) return {};
  // With left 100 and width 200, x 150 gives 0.25 and x 350 gives 1.
  return {std::clamp((point.x() - rect.left()) / rect.width(), 0.0, 1.0),
          std::clamp((point.y() - rect.top()) / rect.height(), 0.0, 1.0)};
}

QRectF splitDisplayedImageRect(const session::EditSession &session, QSizeF canvasSize) {
  qint64 width = session.photoWidth(), height = session.photoHeight();
  const QSize picture = session.previewPictureSize();
  // A picture of one pixel or less either way is passed over for the photo's own size.
  if (session.usingReadback() && session.previewImage() && picture.width() > 1 && picture.height() > 1) {
    width = picture.width();
    height = picture.height();
  }
  const session::ViewportState &view = session.viewport();
  return session::ViewportPhysics::displayedImageRect(width, height, canvasSize, session.displayInset(),
                                                      view.zoomScale(), session.shownPan());
}

double splitLogicalX(const session::EditSession &session, QSizeF canvasSize) {
  return session::ViewportPhysics::splitLogicalX(session.viewport().splitFraction(),
                                                 splitDisplayedImageRect(session, canvasSize), canvasSize);
}

}  // namespace vornel::develop
