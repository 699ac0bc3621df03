/*
 * Holds the canvas's view values and announces them by signal. The setters pass the field, the new
 * value and its signal to the shared assign helper; setDestination builds on setZoomAndPan, and
 * reveal emits by itself. The animation flag holds only while a zoom or pan setter runs.
 */
#include "session/viewport_state.h"

#include <QScopedValueRollback>

namespace vornel::session {

void ViewportState::setZoomAndPan(double zoomScale, QPointF panOffset, bool animated) {
  // Covers both assigns and returns to its earlier value on exit, so a listener must read
  // changeIsAnimated() directly in its slot; a queued slot would run too late.
  const QScopedValueRollback<bool> motion(animating_, animated);
  assign(zoomScale_, zoomScale, &ViewportState::zoomScaleChanged);
  assign(panOffset_, panOffset, &ViewportState::panOffsetChanged);
}

void ViewportState::setPanOffset(QPointF panOffset, bool animated) {
  const QScopedValueRollback<bool> motion(animating_, animated);
  assign(panOffset_, panOffset, &ViewportState::panOffsetChanged);
}

void ViewportState::setShowBefore(bool on) { assign(showBefore_, on, &ViewportState::showBeforeChanged); }
void ViewportState::setSplitFraction(double fraction) {
  assign(splitFraction_, fraction, &ViewportState::splitFractionChanged);
}
void ViewportState::setShowReference(bool on) { assign(showReference_, on, &ViewportState::showReferenceChanged); }
void ViewportState::setArm(CanvasArm arm) { assign(arm_, arm, &ViewportState::armChanged); }
void ViewportState::setCurveChannel(bridge::CurveChannel channel) {
  assign(curveChannel_, channel, &ViewportState::curveChannelChanged);
}
void ViewportState::setCurveEditorVisible(bool visible) {
  assign(curveEditorVisible_, visible, &ViewportState::curveEditorVisibleChanged);
}
void ViewportState::setDestination(bridge::EditorDestination destination, double zoomScale, QPointF panOffset) {
  // Compared before the field is overwritten, because the signal goes out last.
  const bool moved = destination_ != destination;
  destination_ = destination;
  setZoomAndPan(zoomScale, panOffset);
  if (moved) emit destinationChanged();
}
void ViewportState::setCanvasOnly(bool on) { assign(canvasOnly_, on, &ViewportState::canvasOnlyChanged); }
void ViewportState::setPresentation(bool on) { assign(presentation_, on, &ViewportState::presentationChanged); }

void ViewportState::reveal(const QString &group) {
  revealGroup_ = group;
  // Raised on each call with no comparison, so asking for the same group twice still counts as a
  // new request.
  ++revealNonce_;
  emit revealChanged();
}

}  // namespace vornel::session
