#pragma once

// Pointers beside each edge of a picture shown at a whole zoom: the pan that
// brings an edge into a canvas, and the screen pixels across the picture's
// pixel beside it, for tests that click there and check which photo pixel
// the tool lands on.

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <cmath>

namespace vornel::develop::test {

enum class PictureEdge { Left, Right, Top, Bottom };
inline constexpr PictureEdge pictureEdges[] = {PictureEdge::Left, PictureEdge::Right, PictureEdge::Top,
                                               PictureEdge::Bottom};

// The pan that puts the edge of a picture of `picture` points 100 points
// inside the canvas, half-way along it.
inline QPointF panShowing(PictureEdge edge, QSizeF picture, QSizeF canvas) {
  const double across = picture.width() / 2 - canvas.width() / 2 + 100;
  const double down = picture.height() / 2 - canvas.height() / 2 + 100;
  switch (edge) {
    case PictureEdge::Left: return {across, 0};
    case PictureEdge::Right: return {-across, 0};
    case PictureEdge::Top: return {0, down};
    case PictureEdge::Bottom: return {0, -down};
  }
  return {};
}

// The canvas points at the middle of each screen pixel across the picture's
// pixel beside the edge, half-way along it, at `scale` points a pixel.
inline QList<QPointF> pointsBeside(PictureEdge edge, const QRectF &picture, double scale) {
  QList<QPointF> points;
  const QPointF middle(picture.left() + std::floor(picture.width() / scale / 2) * scale + scale / 2,
                       picture.top() + std::floor(picture.height() / scale / 2) * scale + scale / 2);
  for (double step = 0.5; step < scale; ++step) {
    switch (edge) {
      case PictureEdge::Left: points.append({picture.left() + step, middle.y()}); break;
      case PictureEdge::Right: points.append({picture.right() - step, middle.y()}); break;
      case PictureEdge::Top: points.append({middle.x(), picture.top() + step}); break;
      case PictureEdge::Bottom: points.append({middle.x(), picture.bottom() - step}); break;
    }
  }
  return points;
}

// The picture's pixel under a canvas point, at `scale` points a pixel.
inline QPoint pixelUnder(QPointF point, const QRectF &picture, double scale) {
  return {int(std::floor((point.x() - picture.left()) / scale)), int(std::floor((point.y() - picture.top()) / scale))};
}

}  // namespace vornel::develop::test
