#pragma once

// The geometry the canvas editors (crop, masks, spots) share: turning
// vectors and their accessibility values. Every editor places the photo
// through the session's canvas map, at the canvas's zoom and pan. An editor
// neither draws nor reacts while its rectangle is 1 point wide or less.

#include <QPointF>
#include <QString>

namespace vornel::develop {

// (x·cos a − y·sin a, x·sin a + y·cos a), a in radians.
QPointF rotateVec(QPointF vector, double angle);
inline QPointF padd(QPointF a, QPointF b) { return a + b; }
inline QPointF psub(QPointF a, QPointF b) { return a - b; }

// A fraction as a whole percentage (halves away from zero) for an editor's
// accessibility value; "—" for a value that is not a number.
QString percentText(double fraction);

}  // namespace vornel::develop
