/*
 * Works out where a photo lies on the canvas at a given zoom and pan, and where a split line
 * across it falls. The functions keep no state. Placement starts from fittedImageRect, the photo
 * centred inside the inset; zoom scales that rectangle about its centre and pan then shifts it in
 * canvas units. panLimits feeds both the hard stop of clampPan and the soft one of rubberBandPan.
 * The split functions take the displayed rectangle and convert between a fraction of the photo and
 * an x position.
 */
#include "session/viewport_physics.h"

#include <algorithm>
#include <cmath>

namespace vornel::session::ViewportPhysics {

namespace {

// Written so that a NaN side also counts as unusable.
bool usable(QSizeF size) { return size.width() > 1 && size.height() > 1; }

QSizeF availableArea(QSizeF canvasSize, double inset) {
  // At least 1 on each side, so an inset larger than the canvas cannot give a zero or negative
  // size to the ratio in fittedImageRect.
  return {std::max(canvasSize.width() - 2 * inset, 1.0), std::max(canvasSize.height() - 2 * inset, 1.0)};
}

double rubberBandAxis(double pan, double limit) {
  if (limit <= 0) return pan * 0.18;
  const double magnitude = std::abs(pan);
  if (magnitude <= limit) return pan;
  const double overshoot = magnitude - limit;
  const double scale = std::max(limit, 1.0);
  // Starts at the limit without a jump and flattens out below 1.55 times the limit. With limit 100
  // and pan 200 the overshoot is 100 and the result about 119.5.
  const double banded = limit + 0.55 * limit * (1 - 1 / (1 + 0.55 * overshoot / scale));
  return std::copysign(banded, pan);
}

}  // namespace

std::optional<int> wholeScale(double scale) {
  const double whole = std::round(scale);
  // The tolerance grows with the scale: at 2 it is twice as wide as at 1. The negated comparison
  // also turns NaN away.
  if (!(whole >= 1) || whole > maxZoom || std::abs(scale - whole) > (1 - actualSizeFrom) * whole) return std::nullopt;
  return int(whole);
}

// displayedImageRect shows the fitted rectangle for a zoom of zero or less, which is the same as
// scale 1.
double explicitScale(double zoomScale) { return zoomScale > 0 ? zoomScale : 1; }

double clampedScale(double value) {
  // std::clamp would let NaN through. Infinity gives 1 too, not the maximum.
  if (!std::isfinite(value)) return 1;
  return std::clamp(value, minZoom, maxZoom);
}

double computedInset(QSizeF canvasSize) {
  if (!usable(canvasSize)) return 0;
  // A canvas of 1000 by 800 gives 20; a shorter side of 600 would give 15 and is raised to 16.
  return std::clamp(0.025 * std::min(canvasSize.width(), canvasSize.height()), 16.0, 48.0);
}

QRectF fittedImageRect(qint64 imageWidth, qint64 imageHeight, QSizeF canvasSize, double inset) {
  if (imageWidth <= 0 || imageHeight <= 0 || !usable(canvasSize)) return {};
  const QSizeF available = availableArea(canvasSize, inset);
  const double aspect = double(imageWidth) / double(imageHeight);
  // The tighter side decides. On a 1000 by 800 canvas with inset 20, 960 by 760 is available; a
  // 3:2 photo is limited by width and becomes 960 by 640, placed at (20, 80).
  const QSizeF fitted = available.width() / available.height() < aspect
                            ? QSizeF(available.width(), available.width() / aspect)
                            : QSizeF(available.height() * aspect, available.height());
  return {inset + (available.width() - fitted.width()) / 2, inset + (available.height() - fitted.height()) / 2,
          fitted.width(), fitted.height()};
}

QRectF displayedImageRect(qint64 imageWidth, qint64 imageHeight, QSizeF canvasSize, double inset, double zoomScale,
                          QPointF panOffset) {
  const QRectF fitted = fittedImageRect(imageWidth, imageHeight, canvasSize, inset);
  if (!usable(fitted.size()) || !(zoomScale > 0)) return fitted;
  QRectF displayed(QPointF(), fitted.size() * zoomScale);
  // The pan is added after scaling, so it is not multiplied by the zoom.
  displayed.moveCenter(fitted.center() + panOffset);
  return displayed;
}

QPointF panLimits(qint64 imageWidth, qint64 imageHeight, QSizeF canvasSize, double inset, double zoomScale) {
  const QRectF fitted = fittedImageRect(imageWidth, imageHeight, canvasSize, inset);
  if (!(zoomScale > 0) || !usable(fitted.size())) return {};
  const QSizeF available = availableArea(canvasSize, inset);
  // A photo larger than the canvas fills it to its edges however far it is
  // panned; a smaller one may move within the inset.
  const auto limit = [](double shown, double available, double canvas) {
    // With 960 available on a canvas of 1000, a shown width of 960 gives 0, 980 gives 10, and 1920
    // gives 460.
    return shown > canvas ? (shown - canvas) / 2 : std::max((shown - available) / 2, 0.0);
  };
  return {limit(zoomScale * fitted.width(), available.width(), canvasSize.width()),
          limit(zoomScale * fitted.height(), available.height(), canvasSize.height())};
}

QPointF clampPan(QPointF pan, qint64 imageWidth, qint64 imageHeight, QSizeF canvasSize, double inset,
                 double zoomScale) {
  const QPointF limit = panLimits(imageWidth, imageHeight, canvasSize, inset, zoomScale);
  // The limits are zero or more, so the bounds are in order. Without a usable size both are 0 and
  // the pan becomes 0.
  return {std::clamp(pan.x(), -limit.x(), limit.x()), std::clamp(pan.y(), -limit.y(), limit.y())};
}

QPointF rubberBandPan(QPointF pan, qint64 imageWidth, qint64 imageHeight, QSizeF canvasSize, double inset,
                      double zoomScale) {
  const QRectF fitted = fittedImageRect(imageWidth, imageHeight, canvasSize, inset);
  // No limits can be worked out here, so the pan is damped like an axis with no room to move.
  if (!(zoomScale > 0) || !usable(fitted.size())) return pan * 0.18;
  const QPointF limit = panLimits(imageWidth, imageHeight, canvasSize, inset, zoomScale);
  return {rubberBandAxis(pan.x(), limit.x()), rubberBandAxis(pan.y(), limit.y())};
}

QPointF anchoredPan(double oldScale, double newScale, QPointF currentPan, QPointF anchor, qint64 imageWidth,
                    qint64 imageHeight, QSizeF canvasSize, double inset) {
  const QRectF fitted = fittedImageRect(imageWidth, imageHeight, canvasSize, inset);
  if (!usable(fitted.size())) return {};
  const QPointF centre = fitted.center();
  const double from = std::max(oldScale, minZoom);
  const double to = std::max(newScale, minZoom);
  // Finds the photo point under the anchor at the old scale and keeps it there at the new one.
  // With the anchor 100 right of centre, no pan and a zoom from 1 to 2, the pan becomes -100. The
  // result is not held to the pan limits.
  return (anchor - centre) - to * ((anchor - centre - currentPan) / from);
}

namespace {

// The visible part of the image rectangle; empty when none of it shows.
QRectF visiblePart(QRectF imageRect, QSizeF canvasSize) { return imageRect.intersected(QRectF(QPointF(), canvasSize)); }

}  // namespace

double splitLogicalX(double fraction, QRectF imageRect, QSizeF canvasSize) {
  if (!(imageRect.width() > 1) || !(canvasSize.width() > 1)) return 0;
  const QRectF visible = visiblePart(imageRect, canvasSize);
  // With the photo panned out of sight, the line goes to the photo's centre, held within the
  // canvas.
  if (visible.isEmpty() || !(visible.width() > 0)) return std::clamp(imageRect.center().x(), 0.0, canvasSize.width());
  const double f = std::clamp(fraction, 0.0, 1.0);
  // Keeps the line on the visible part: for a photo from -200 to 800 on a canvas 500 wide, 0.5
  // gives 300, while 0.1 would give -100 and is held at 0.
  return std::clamp(imageRect.left() + f * imageRect.width(), visible.left(), visible.right());
}

double splitFraction(double x, QRectF imageRect, QSizeF canvasSize) {
  if (!(imageRect.width() > 1) || !(canvasSize.width() > 1)) return 0.5;
  const QRectF visible = visiblePart(imageRect, canvasSize);
  if (visible.isEmpty() || !(visible.width() > 0)) return 0.5;
  const double bounded = std::clamp(x, visible.left(), visible.right());
  // Undoes splitLogicalX where the line was not held at an edge: in the same example 300 gives 0.5
  // again, but 0 gives 0.2.
  return std::clamp((bounded - imageRect.left()) / imageRect.width(), 0.0, 1.0);
}

qint64 splitPhysicalX(double fraction, QRectF imageRect, QSizeF canvasSize, quint32 surfaceWidth) {
  if (!(canvasSize.width() > 1) || surfaceWidth == 0) return 0;
  const double physical =
      std::round(splitLogicalX(fraction, imageRect, canvasSize) * double(surfaceWidth) / canvasSize.width());
  // The full surface width is allowed, since this is a dividing position and not a pixel index.
  return qint64(std::clamp(physical, 0.0, double(surfaceWidth)));
}

}  // namespace vornel::session::ViewportPhysics
