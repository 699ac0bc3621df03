#pragma once

// Canvas geometry shared by the edit session and the canvas overlays: the
// photo fitted into the canvas, zoomed about its centre and panned, the
// limits of a pan, and the before/after divider. Points, origin top-left,
// y down; zoom is relative to the fit, and a zoom not above 0 is the fit.

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QtGlobal>

#include <optional>

namespace vornel::session::ViewportPhysics {

// The smallest zoom, relative to the fit.
inline constexpr double minZoom = 0.05;
// The largest scale in physical display pixels per image pixel (800 %).
inline constexpr double maxZoom = 8.0;
// A scale this close below 1 shows actual size: Ctrl+1 lands within rounding
// of 1, never exactly on it.
inline constexpr double actualSizeFrom = 1 - 1e-4;

// The whole number of display pixels per picture pixel that `scale` stands
// for, within that rounding; none between whole numbers.
std::optional<int> wholeScale(double scale);

// The zoom itself when above 0, else 1 (the fit as an explicit zoom).
double explicitScale(double zoomScale);
// 1 for a value that is not finite, else the value within minZoom…maxZoom.
double clampedScale(double value);
// The margin kept around the fitted photo: 2.5 % of the shorter side, 16…48.
double computedInset(QSizeF canvasSize);

QRectF fittedImageRect(qint64 imageWidth, qint64 imageHeight, QSizeF canvasSize, double inset);
QRectF displayedImageRect(qint64 imageWidth, qint64 imageHeight, QSizeF canvasSize, double inset, double zoomScale,
                          QPointF panOffset);

// The largest pan magnitude per axis: a photo larger than the canvas on an
// axis reaches its edges and no further, one smaller stays within the inset.
QPointF panLimits(qint64 imageWidth, qint64 imageHeight, QSizeF canvasSize, double inset, double zoomScale);
QPointF clampPan(QPointF pan, qint64 imageWidth, qint64 imageHeight, QSizeF canvasSize, double inset, double zoomScale);
// Past the limits the pan meets growing resistance, approaching 1.55 × the
// limit; with no room at all it moves at 0.18 of the pointer.
QPointF rubberBandPan(QPointF pan, qint64 imageWidth, qint64 imageHeight, QSizeF canvasSize, double inset,
                      double zoomScale);
// The pan that keeps the image point under `anchor` in place across a zoom.
QPointF anchoredPan(double oldScale, double newScale, QPointF currentPan, QPointF anchor, qint64 imageWidth,
                    qint64 imageHeight, QSizeF canvasSize, double inset);

// The divider's x in canvas points, never outside the visible photo.
double splitLogicalX(double fraction, QRectF imageRect, QSizeF canvasSize);
// The divider fraction for a canvas x; 0.5 when no part of the photo shows.
double splitFraction(double x, QRectF imageRect, QSizeF canvasSize);
// The divider's x in drawable pixels, for the engine's present request.
qint64 splitPhysicalX(double fraction, QRectF imageRect, QSizeF canvasSize, quint32 surfaceWidth);

}  // namespace vornel::session::ViewportPhysics
