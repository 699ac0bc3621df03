/*
 * Turns left-button drags on the crop frame into edits of the session's crop. A press stores the
 * start point, change finds the handle under it and then sends the session a new crop for the
 * press and for later moves, and the release commits the drag as one step. Each new crop is worked
 * out from the crop and point at the start, so rounding does not add up over a long drag.
 */
#include "develop/views/crop_overlay_view.h"

#include "session/edit_session.h"

#include <QMouseEvent>
#include <QPainter>

namespace vornel::develop {

CropOverlayView::CropOverlayView(session::EditSession &session, QWidget *parent) : CanvasEditorLayer(session, parent) {
  setObjectName(QStringLiteral("develop.cropOverlay"));
}

// While cropping the canvas shows the photo turned by its quarter turns, at
// its zoom and pan.
QRectF CropOverlayView::imageRect() const { return session().canvasMap(QSizeF(size())).rect(); }

bridge::CropM CropOverlayView::shownCrop() const {
  return session().doc().crop.rendered(QSize(int(session().photoWidth()), int(session().photoHeight())));
}

QString CropOverlayView::accessibleValue() const { return cropAccessibilityValue(session().doc().crop); }

void CropOverlayView::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  picture_.paint(painter, shownCrop(), imageRect());
}

void CropOverlayView::mousePressEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton) return;
  start_ = event->position();
  handle_ = CropHandle::None;
  change(event->position());
}

void CropOverlayView::mouseMoveEvent(QMouseEvent *event) {
  if (start_ && (event->buttons() & Qt::LeftButton)) change(event->position());
}

void CropOverlayView::change(QPointF point) {
  const QRectF r = imageRect();
  if (r.width() <= 1) return;
  if (handle_ == CropHandle::None) {
    // A drag that starts away from the frame never edits it.
    startCrop_ = session().doc().crop;
    // Tested against the rendered crop, which is the frame on screen, while startCrop_ keeps the
    // document's own values for the edit.
    handle_ = CropFrame::of(shownCrop(), r).hitTest(*start_);
    if (handle_ == CropHandle::None) return;
  }
  session().setCrop(draggedCrop(startCrop_, handle_, *start_, point, r));
}

void CropOverlayView::mouseReleaseEvent(QMouseEvent *event) {
  if (!start_ || event->button() != Qt::LeftButton) return;
  start_.reset();
  handle_ = CropHandle::None;
  session().commit(QStringLiteral("Crop"));
}

}  // namespace vornel::develop
