#pragma once

// A brush mask's strokes drawn into pictures the size of the canvas, so
// that a paint while the pointer moves or a stroke grows is a blit or two.
// A wide antialiased stroke costs milliseconds on a large canvas, and a mask
// may hold dozens. The finished strokes' picture is redrawn when they, the
// photo's place on the canvas (zoom, pan and crop), the canvas size or its pixel
// ratio change; strokes appended to the ones drawn are drawn onto it alone.
// The stroke being painted grows in a picture of its own by the segments it
// gained, drawn opaque (so that segments overlapping at a joint stay one
// shape) and blitted at the strokes' opacity.

#include "document/local_mask.h"
#include "session/canvas_map.h"

#include <QImage>
#include <QList>
#include <QSize>

class QPainter;

namespace vornel::develop {

struct BrushStrokeOnScreen;

class BrushStrokeCache {
 public:
  // How strongly a stroke tints the photo.
  static constexpr double strokeOpacity = 0.28;

  // Draws every stroke of `brush` over `painter`: the first `finished` from
  // the finished strokes' picture, the next from the live stroke's picture
  // and any further ones directly. `map` places the photo on a canvas of
  // `canvasSize` points at `pixelRatio` pixels a point.
  void paint(QPainter &painter, const bridge::BrushMaskM &brush, qsizetype finished, const session::CanvasMap &map,
             QSize canvasSize, qreal pixelRatio);

  // Strokes in canvas points, at the strokes' opacity.
  static void drawStrokes(QPainter &painter, const QList<BrushStrokeOnScreen> &strokes);

 private:
  // A transparent picture of the canvas with the part drawn on it.
  struct Layer {
    QImage image;
    QRectF touched;
    void reset(QSize canvasSize, qreal pixelRatio);
    void touch(const QPolygonF &points, double width, QSize canvasSize);
    void blit(QPainter &painter, qreal pixelRatio) const;
  };

  void drawFinished(const QList<bridge::BrushStrokeM> &strokes, const session::CanvasMap &map);
  void drawLive(const bridge::BrushStrokeM &stroke, const session::CanvasMap &map);

  Layer finished_;
  // What the pictures are drawn for.
  session::CanvasMap photoMap_;
  QSize canvasSize_;
  qreal pixelRatio_ = 0;
  QList<bridge::BrushStrokeM> drawn_;

  Layer live_;
  bridge::BrushStrokeM liveDrawn_;
  bool liveValid_ = false;
};

}  // namespace vornel::develop
