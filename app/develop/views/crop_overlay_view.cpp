#include "develop/views/crop_overlay_view.h"

#include "develop/overlay_geometry.h"
#include "kit/views/theme.h"
#include "session/edit_session.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace vornel::develop {

namespace {

using kit::withOpacity;

constexpr double handleSize = 8;
constexpr double handleRadius = 2;

}  // namespace

CropOverlayView::CropOverlayView(session::EditSession &session, QWidget *parent)
    : CanvasEditorLayer(session, parent) {
  setObjectName(QStringLiteral("develop.cropOverlay"));
}

QRectF CropOverlayView::imageRect() const {
  return fittedImageRect(session().photoWidth(), session().photoHeight(), QSizeF(size()), session().displayInset());
}

QString CropOverlayView::accessibleValue() const { return cropAccessibilityValue(session().doc().crop); }

void CropOverlayView::paint(QPainter &painter, const bridge::CropM &crop, const QRectF &r) {
  if (r.width() <= 1) return;
  const CropFrame frame = CropFrame::of(crop, r);
  const QPolygonF quad({frame.corners[0], frame.corners[1], frame.corners[2], frame.corners[3]});
  painter.setRenderHint(QPainter::Antialiasing);

  QPainterPath dimming;
  dimming.setFillRule(Qt::OddEvenFill);
  dimming.addRect(r);
  dimming.addPolygon(quad);
  dimming.closeSubpath();
  painter.fillPath(dimming, withOpacity(Qt::black, 0.5));

  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(withOpacity(Qt::white, 0.9), 1));
  painter.drawPolygon(quad);

  const auto [tl, tr, br, bl] = frame.corners;
  QPainterPath thirds;
  for (const double t : {1.0 / 3, 2.0 / 3}) {
    thirds.moveTo(tl + t * (tr - tl));
    thirds.lineTo(bl + t * (br - bl));
    thirds.moveTo(tl + t * (bl - tl));
    thirds.lineTo(tr + t * (br - tr));
  }
  painter.strokePath(thirds, QPen(withOpacity(Qt::white, 0.28), 0.5));

  // Upright whatever the angle, so they read as grips.
  painter.setPen(QPen(withOpacity(Qt::black, 0.6), 0.5));
  painter.setBrush(Qt::white);
  const auto drawHandle = [&](QPointF centre) {
    painter.drawRoundedRect(QRectF(centre - QPointF(handleSize / 2, handleSize / 2), QSizeF(handleSize, handleSize)),
                            handleRadius, handleRadius);
  };
  for (const QPointF &corner : frame.corners) drawHandle(corner);
  for (const QPointF &middle : frame.edgeMidpoints) drawHandle(middle);
}

void CropOverlayView::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  paint(painter, session().doc().crop, imageRect());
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
    handle_ = CropFrame::of(startCrop_, r).hitTest(*start_);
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
