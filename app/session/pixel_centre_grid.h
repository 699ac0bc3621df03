#pragma once

// The two ways the engine names a point of a row of pixels by a fraction.
// Crops, heal spots and the canvas measure the row's extent, 0 and 1 on its
// outer edges, so pixel x spans x / W to (x + 1) / W. Masks, brush strokes
// and the resampling of a straightened crop measure between pixel centres,
// 0 and 1 on the first and the last pixel's centre, so pixel x stands at
// x / (W − 1). The two differ by up to half a pixel at the row's ends: a
// tool that stores a point on the centres must be placed and drawn through
// this, or it lands beside the pixel under the pointer.

#include <QPointF>
#include <QSize>

namespace vornel::session {

// The extent fraction of a point `centres` of a row of `pixels` pixels.
double edgesFromCentres(double centres, int pixels);
// Its inverse; a row of one pixel keeps the fraction as it is.
double centresFromEdges(double edges, int pixels);

// The same for both axes of a frame of `pixels`.
QPointF edgesFromCentres(QPointF centres, QSize pixels);
QPointF centresFromEdges(QPointF edges, QSize pixels);

}  // namespace vornel::session
