#pragma once

// The geometry the canvas editors (crop, masks, spots) and the split share:
// the photo's rectangle on the canvas and turning vectors. The crop editor
// measures its frame against the fitted, turned photo; the mask and spot
// editors place the photo through the session's canvas map. An editor
// neither draws nor reacts while its rectangle is 1 point wide or less.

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

// A fraction as a whole percentage (halves away from zero) for an editor's
// accessibility value; "—" for a value that is not a number.
QString percentText(double fraction);

}  // namespace vornel::develop
