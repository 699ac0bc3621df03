#pragma once

// The crop overlay drawn once into a transparent picture and blitted on
// every later paint until the crop, the photo's place, the canvas or its
// pixel ratio changes. The canvas repaints under an unchanged frame each
// time a render arrives, and Qt hands every large translucent fill or long
// antialiased line on the GUI thread to its thread pool in pieces, whose
// hand-offs cost more than the pixels; a blit is one pass on this thread.
// The dimming goes into the empty picture by Source composition, which Qt
// does on the calling thread and which gives the same pixels as blending
// onto transparent ones.

#include "document/crop.h"

#include <QImage>
#include <QRect>
#include <QRectF>

class QPainter;

namespace vornel::develop {

class CropOverlayPicture {
 public:
  // The photo outside the frame dimmed, the frame, its thirds and its eight
  // handles, over the photo `r` as the canvas shows it.
  void paint(QPainter &painter, const bridge::CropM &crop, const QRectF &r);

 private:
  void redraw(const bridge::CropM &crop, const QRectF &r, const QRect &pixels, qreal pixelRatio);

  QImage image_;
  // What the picture holds: drawn for this crop over this photo, covering
  // these device pixels at this ratio.
  bridge::CropM crop_{};
  QRectF photoRect_;
  QRect pixels_;
  qreal pixelRatio_ = 0;
};

}  // namespace vornel::develop
