#pragma once

#include "develop/canvas_surface.h"
#include "develop/readback_arrangement.h"

#include <QColor>
#include <QRectF>

class QPainter;

namespace vornel::develop {

// Paints the frame on screen into `target` with one drawImage straight from
// the lent buffer (the only copy a frame gets), stretched when its size
// differs during a live resize; without a frame, fills `surround`.
void paintSurfaceFrame(QPainter &painter, const QRectF &target, const CanvasSurface &surface, qreal pixelRatio,
                       const QColor &surround);

// Fills `target` with `surround`, then draws the read-back images as
// arranged, each clipped to its part of the canvas: smoothed, or on whole
// device pixels where wholePixelTarget places it.
void paintReadbackArrangement(QPainter &painter, const QRectF &target, const QList<ReadbackDraw> &draws,
                              const ReadbackFrames &frames, const QColor &surround);

}  // namespace vornel::develop
