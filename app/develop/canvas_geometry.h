#pragma once

// Measuring canvas points against the picture the Develop canvas shows
// (EditSession::canvasMap places it), and where the split divider goes.
// Every gesture, readout and layer of the canvas measures with these and
// that map, so they agree to the point.

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace vornel::session {
class EditSession;
}

namespace vornel::develop {

// A rectangle a point can be measured against: more than one point each way.
bool isUsableImageRect(const QRectF &rect);

// The point relative to `rect` ((0, 0) top-left, (1, 1) bottom-right), each
// coordinate clamped to 0…1: a point in the surround takes the nearest edge.
QPointF clampedNormalizedPoint(QPointF point, const QRectF &rect);

// The rectangle the split divider is measured against: that of the read-back
// image while one is shown (its aspect may differ), else the photo's.
QRectF splitDisplayedImageRect(const session::EditSession &session, QSizeF canvasSize);
// The split divider's x in canvas points; it never leaves the visible image.
double splitLogicalX(const session::EditSession &session, QSizeF canvasSize);

}  // namespace vornel::develop
