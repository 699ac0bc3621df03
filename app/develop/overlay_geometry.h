#pragma once

// The geometry the canvas editors (crop, masks, spots) and the split share:
// the photo's rectangle on the canvas, turning vectors, and the image
// coordinates. Image coordinates (u, v) run 0…1 across and down the photo
// from its top-left corner; for the rectangle R in use, a canvas point p is
// uv = (p − R.topLeft) / R.size. An editor neither draws nor reacts while R
// is 1 point wide or less.

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QtGlobal>

namespace vornel::develop {

QRectF fittedImageRect(qint64 imageWidth, qint64 imageHeight, QSizeF canvasSize, double inset);
QRectF displayedImageRect(qint64 imageWidth, qint64 imageHeight, QSizeF canvasSize, double inset, double zoomScale,
                          QPointF panOffset);

// (x·cos a − y·sin a, x·sin a + y·cos a), a in radians.
QPointF rotateVec(QPointF vector, double angle);
inline QPointF padd(QPointF a, QPointF b) { return a + b; }
inline QPointF psub(QPointF a, QPointF b) { return a - b; }

// Not clamped: a point beyond the photo lies beyond 0…1.
QPointF canvasToImage(QPointF point, const QRectF &r);
QPointF imageToCanvas(QPointF uv, const QRectF &r);

// A fraction as a whole percentage (halves away from zero) for an editor's
// accessibility value; "—" for a value that is not a number.
QString percentText(double fraction);

}  // namespace vornel::develop
