/*
 * Turns zoom, pan and tool commands into a zoom scale and a pan offset held by viewport_. The zoom
 * is a multiple of the scale at which the shown picture fits the canvas, and 0 stands for fit
 * itself. Zoom commands go through applyZoom, which limits the zoom and keeps an anchor point in
 * place, or through animateToFit. When the tool or the canvas size changes the fit, chosenView
 * records the view in terms of the photo and viewShowing converts it back under the new
 * conditions.
 */
#include "session/edit_session.h"
#include "session/viewport_physics.h"
#include "session/viewport_state.h"

#include <algorithm>
#include <cmath>

namespace vornel::session {

using bridge::EditorDestination;

void EditSession::go(EditorDestination destination) {
  // Remembered so that togglePresets can return to the tool.
  if (bridge::isTool(destination)) assign(lastTool_, destination, &EditSession::lastToolChanged);
  const std::optional<EditorDestination> armed = canvasArmDestination(viewport_->arm());
  // A canvas mode that belongs to another destination is dropped on leaving it.
  if (armed && *armed != destination) viewport_->setArm(CanvasArm::None);
  // Worked out while viewport_ still holds the old destination's zoom and pan.
  const ViewStash kept = viewKeptFor(destination);
  viewport_->setDestination(destination, kept.zoomScale, kept.panOffset);
}

// A tool that shows another picture of the photo (the whole frame while
// cropping or masking, the cropped one elsewhere) has another fit: it shows
// its picture at the scale the photographer chose, not at the same multiple
// of its fit, with the point of the photo at the canvas's centre still
// there. Fit stays fit.
EditSession::ViewStash EditSession::viewKeptFor(EditorDestination destination) const {
  const ViewStash now{viewport_->zoomScale(), viewport_->panOffset()};
  const bridge::CropM next = readbackCrop(doc_.crop, suppressesFraming(destination));
  const std::optional<ChosenView> chosen = chosenView();
  // At fit, with no usable canvas, or when the picture stays the same, zoom and pan carry over
  // untouched.
  if (!chosen || next == shownCrop()) return now;
  return viewShowing(*chosen, next);
}

// The view in terms that don't depend on the fit: the scale of the photo's pixels and the frame
// point under the canvas's centre. Nothing is returned at fit, which has no scale of its own to
// keep.
std::optional<EditSession::ChosenView> EditSession::chosenView() const {
  if (!(viewport_->zoomScale() > 0)) return std::nullopt;
  const CanvasMap map = canvasMap(canvasLogicalSize_);
  if (!map.isUsable()) return std::nullopt;
  const QPointF centre(canvasLogicalSize_.width() / 2, canvasLogicalSize_.height() / 2);
  return ChosenView{actualViewportScale(), map.frameAt(centre)};
}

// The reverse of chosenView for a given crop. A scale of 1 is zoom 4 where the fit scale is 0.25,
// but zoom 2 where it is 0.5.
EditSession::ViewStash EditSession::viewShowing(const ChosenView &view, const bridge::CropM &crop) const {
  const QSize photo{int(photoWidth_), int(photoHeight_)};
  const QSize shown = crop.outputSize(photo);
  const double fit = fitScaleOf(shown);
  // maxZoom limits the scale of the photo's pixels and is divided by the fit, while minZoom limits
  // the multiple directly.
  const double zoom = std::clamp(view.scale / fit, ViewportPhysics::minZoom, ViewportPhysics::maxZoom / fit);
  const QPointF centre(canvasLogicalSize_.width() / 2, canvasLogicalSize_.height() / 2);
  const QPointF at = CropMapping(crop, photo).pictureAt(view.frameAtCentre);
  const double inset = displayInset();
  // The picture is laid out with no pan; the pan is then the way from the point to the canvas's
  // centre. With the left edge at -600, a width of 2000 and the point at 0.6, the point lies at
  // 600, so a centre at 400 needs a pan of -200.
  const QRectF placed =
      ViewportPhysics::displayedImageRect(shown.width(), shown.height(), canvasLogicalSize_, inset, zoom, QPointF());
  const QPointF pan =
      centre - QPointF(placed.left() + at.x() * placed.width(), placed.top() + at.y() * placed.height());
  // Near the picture's edge the pan limits win over keeping the point centred.
  return {zoom, ViewportPhysics::clampPan(pan, shown.width(), shown.height(), canvasLogicalSize_, inset, zoom)};
}

// The canvas's size and the surface's width set the fit, of which zoomScale
// is a multiple: across a change of either (a resize, a maximized window, a
// screen of other density) the chosen scale stays that scale of the photo's
// pixels about the point at the canvas's centre, and fit stays fit. The view
// is stored before the sizes are announced, so a reader of either sees the
// other that goes with it.
void EditSession::measureCanvas(QSizeF logicalSize, quint32 surfaceWidth) {
  const bool resized = canvasLogicalSize_ != logicalSize;
  const bool widened = metalSurfaceWidth_ != surfaceWidth;
  if (!resized && !widened) return;
  // Has to be read before the two sizes are overwritten, as it depends on both.
  const std::optional<ChosenView> chosen = chosenView();
  canvasLogicalSize_ = logicalSize;
  metalSurfaceWidth_ = surfaceWidth;
  // The second call asks whether the new sizes give a usable canvas; if not, zoom and pan are left
  // alone.
  if (chosen && chosenView()) {
    const ViewStash kept = viewShowing(*chosen, shownCrop());
    viewport_->setZoomAndPan(kept.zoomScale, kept.panOffset);
  }
  if (resized) emit canvasLogicalSizeChanged();
  if (widened) emit metalSurfaceWidthChanged();
}

// The mode is set after go, which may clear the one armed before.
void EditSession::arm(CanvasArm mode) {
  if (const std::optional<EditorDestination> destination = canvasArmDestination(mode)) go(*destination);
  viewport_->setArm(mode);
}

void EditSession::toggleArm(CanvasArm mode) { arm(viewport_->arm() == mode ? CanvasArm::None : mode); }

void EditSession::togglePresets() {
  go(viewport_->destination() == EditorDestination::Presets ? lastTool_ : EditorDestination::Presets);
}

// The point a zoom holds still when the caller names none: the last known cursor position, else
// the canvas's centre.
QPointF EditSession::viewportAnchor() const {
  if (latestCanvasCursor_) return *latestCanvasCursor_;
  return {canvasLogicalSize_.width() / 2, canvasLogicalSize_.height() / 2};
}

// Limits a pan for the zoom given, or for the current one if none is. A caller about to change the
// zoom must pass the new value, because viewport_ still holds the old one.
QPointF EditSession::constrainedPan(QPointF pan, std::optional<double> zoomScale, bool rubberBand) const {
  const double zoom = zoomScale.value_or(viewport_->zoomScale());
  const double inset = displayInset();
  // The pan moves the picture the canvas shows, cropped and turned.
  const QSize shown = shownPictureSize();
  return rubberBand
             ? ViewportPhysics::rubberBandPan(pan, shown.width(), shown.height(), canvasLogicalSize_, inset, zoom)
             : ViewportPhysics::clampPan(pan, shown.width(), shown.height(), canvasLogicalSize_, inset, zoom);
}

void EditSession::applyZoom(double zoomScale, QPointF anchor, bool animated) {
  const double zoom =
      std::min(std::max(zoomScale, ViewportPhysics::minZoom), ViewportPhysics::maxZoom / viewportFitScale());
  // Read through explicitScale because the stored zoom is 0 at fit, which can't serve as a factor.
  const double oldZoom = ViewportPhysics::explicitScale(viewport_->zoomScale());
  const QSize shown = shownPictureSize();
  const QPointF pan = ViewportPhysics::anchoredPan(oldZoom, zoom, viewport_->panOffset(), anchor, shown.width(),
                                                   shown.height(), canvasLogicalSize_, displayInset());
  viewport_->setZoomAndPan(zoom, constrainedPan(pan, zoom, false), animated);
}

// Zoom 0 with no pan is how fit is stored.
void EditSession::animateToFit() { viewport_->setZoomAndPan(0, QPointF(), true); }

void EditSession::zoomFit() {
  animateToFit();
  scheduleViewportPresent();
}

void EditSession::zoomActual() {
  // The zoom at which the photo's pixels have scale 1: with a fit scale of 0.25 it is 4.
  applyZoom(1 / viewportFitScale(), viewportAnchor(), true);
  scheduleViewportPresent();
}

void EditSession::zoomIn() {
  // Doubles the scale of the photo's pixels up to 8, so 3 becomes 6 and 6 becomes 8, then converts
  // it to a multiple of the fit.
  const double target = std::min(8.0, 2 * actualViewportScale());
  applyZoom(target / viewportFitScale(), viewportAnchor(), true);
  scheduleViewportPresent();
}

// Halves the scale but stops at 1 before going to fit: 3 gives 1.5, then 1, then fit.
void EditSession::zoomOut() {
  const double actual = actualViewportScale();
  if (actual <= 1) {
    animateToFit();
  } else {
    applyZoom(std::max(actual / 2, 1.0) / viewportFitScale(), viewportAnchor(), true);
  }
  scheduleViewportPresent();
}

void EditSession::setZoomScale(double zoomScale) {
  // Written as a negation so that NaN goes to fit along with zero and negative values.
  if (!(zoomScale > 0))
    animateToFit();
  else
    applyZoom(zoomScale, viewportAnchor(), false);
  scheduleViewportPresent();
}

void EditSession::zoomViewport(double factor, std::optional<QPointF> anchor) {
  const double zoom =
      std::min(ViewportPhysics::maxZoom / viewportFitScale(),
               std::max(ViewportPhysics::minZoom, factor * ViewportPhysics::explicitScale(viewport_->zoomScale())));
  applyZoom(zoom, anchor.value_or(viewportAnchor()), false);
  scheduleViewportPresent();
}

void EditSession::panViewport(QPointF delta, bool rubberBand) {
  // At fit there is nothing to pan.
  if (!(viewport_->zoomScale() > 0)) return;
  viewport_->setPanOffset(constrainedPan(viewport_->panOffset() + delta, std::nullopt, rubberBand));
  scheduleViewportPresent();
}

// Brings a pan that was let past its limits back inside them, animated. A pan already within them
// returns early and asks for no render.
void EditSession::settleViewportPan() {
  const QPointF settled = constrainedPan(viewport_->panOffset(), std::nullopt, false);
  if (settled == viewport_->panOffset()) return;
  viewport_->setPanOffset(settled, true);
  enqueueRender(false, true);
}

void EditSession::updateCanvasSize(QSizeF size) {
  // The pan is settled afterwards because its limits depend on the new size.
  measureCanvas(size, metalSurfaceWidth_);
  settleViewportPan();
}

void EditSession::setCanvasCursor(std::optional<QPointF> point) { latestCanvasCursor_ = point; }

void EditSession::resetViewportForFramingMode() {
  // The stash is used up here, so a later endTemporaryActual can't replace fit with the old view.
  if (temporaryActualStash_) {
    const ViewStash stash = *std::exchange(temporaryActualStash_, std::nullopt);
    viewport_->setZoomAndPan(stash.zoomScale, stash.panOffset);
  }
  animateToFit();
  scheduleViewportPresent();
}

void EditSession::beginTemporaryActual(std::optional<QPointF> point) {
  const double actualZoom = 1 / viewportFitScale();
  // A repeated begin would overwrite the stash with the temporary view and lose the one to return
  // to.
  if (temporaryActualStash_ || viewport_->zoomScale() == actualZoom) return;
  temporaryActualStash_ = ViewStash{viewport_->zoomScale(), viewport_->panOffset()};
  applyZoom(actualZoom, point.value_or(viewportAnchor()), false);
  scheduleViewportPresent();
}

void EditSession::endTemporaryActual() {
  // An end without a begin does nothing.
  if (!temporaryActualStash_) return;
  const ViewStash stash = *std::exchange(temporaryActualStash_, std::nullopt);
  viewport_->setZoomAndPan(stash.zoomScale, stash.panOffset);
  scheduleViewportPresent();
}

// At scale 1.5 and pan (12.4, -3) the text is "Zoom 150 percent, pan 12, -3".
void EditSession::refreshAccessibilityValue() {
  const double zoom = viewport_->zoomScale();
  QString value;
  if (!(zoom > 0)) {
    value = QStringLiteral("Zoom Fit, centered");
  } else {
    const QPointF pan = viewport_->panOffset();
    value = QStringLiteral("Zoom %1 percent, pan %2, %3")
                .arg(qint64(std::round(actualViewportScale() * 100)))
                .arg(qint64(std::round(pan.x())))
                .arg(qint64(std::round(pan.y())));
  }
  assign(canvasAccessibilityValue_, value, &EditSession::canvasAccessibilityValueChanged);
}

}  // namespace vornel::session
