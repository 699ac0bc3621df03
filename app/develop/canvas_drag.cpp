/*
 * Turns press, move and release into signals, reading the armed mode afresh at each step, so a
 * mode changed during a drag takes effect at once. A press sets start_, and move and release do
 * nothing without it.
 */
#include "develop/canvas_drag.h"

#include "develop/canvas_geometry.h"
#include "session/edit_session.h"
#include "session/viewport_state.h"

namespace vornel::develop {

using session::CanvasArm;

CanvasDrag::CanvasDrag(session::EditSession &session, std::function<QRectF()> displayedRect, QObject *parent)
    : QObject(parent), session_(session), displayedRect_(std::move(displayedRect)) {}

bool CanvasDrag::claimsPress() const {
  const CanvasArm arm = session_.viewport().arm();
  return arm == CanvasArm::WbPick || arm == CanvasArm::CurveTarget;
}

void CanvasDrag::press(QPointF point) {
  start_ = point;
  change(point);
}

void CanvasDrag::move(QPointF point) {
  if (start_) change(point);
}

void CanvasDrag::change(QPointF point) {
  if (session_.viewport().arm() != CanvasArm::CurveTarget) return;
  const QRectF rect = displayedRect_();
  if (!isUsableImageRect(rect)) return;
  // Upward is positive: from y 300 to y 250 on a photo 500 high gives 0.1.
  emit curveTargetDragged(clampedNormalizedPoint(*start_, rect), (start_->y() - point.y()) / rect.height());
}

void CanvasDrag::release(QPointF point) {
  if (!start_) return;
  // Cleared before any signal, so slots find isActive() false and an early return leaves no drag
  // behind.
  start_.reset();
  switch (session_.viewport().arm()) {
    case CanvasArm::WbPick: {
      const QRectF rect = displayedRect_();
      if (!isUsableImageRect(rect)) return;
      emit whiteBalancePickRequested(clampedNormalizedPoint(point, rect));
      // Disarmed after the signal, so directly connected slots still see the pick armed.
      session_.arm(CanvasArm::None);
      return;
    }
    case CanvasArm::CurveTarget: emit curveTargetDragEnded(); return;
    case CanvasArm::None:
    case CanvasArm::MaskColorPick: return;
  }
}

}  // namespace vornel::develop
