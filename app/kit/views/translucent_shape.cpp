#include "kit/views/translucent_shape.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vornel::kit {

namespace {

// `reach`: how far beyond the path the drawing can touch, in points.
void drawThroughScratch(QPainter &painter, const QPainterPath &path, const QPen &pen, const QBrush &brush,
                        double reach) {
  // Qt paints opaque colours inline already, and a painter-wide opacity
  // would scale the blit's alpha with a rounding of its own: those are
  // painted directly.
  const QColor colour = brush.style() == Qt::NoBrush ? pen.color() : brush.color();
  if (colour.alpha() == 255 || painter.opacity() < 1 ||
      painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
    painter.save();
    painter.setPen(pen);
    painter.setBrush(brush);
    painter.drawPath(path);
    painter.restore();
    return;
  }
  const QTransform toDevice = painter.deviceTransform();
  const QRectF logical = path.boundingRect().adjusted(-reach, -reach, reach, reach);
  // Only the device's own pixels: a shape of a zoomed photo reaches far
  // beyond them, and a scratch picture of all of it would not fit in memory.
  const qreal ratio = painter.device()->devicePixelRatioF();
  const QRectF window(painter.window());
  const QRect device = QRectF(window.topLeft() * ratio, window.size() * ratio).toAlignedRect();
  const QRect pixels = toDevice.mapRect(logical).toAlignedRect() & device;
  if (pixels.isEmpty()) return;
  QImage scratch(pixels.size(), QImage::Format_ARGB32_Premultiplied);
  scratch.fill(Qt::transparent);
  {
    QPainter shape(&scratch);
    shape.setRenderHints(painter.renderHints());
    // Whole device pixels from the painter's origin, so every pixel of the
    // shape lands where a direct drawing puts it.
    shape.setTransform(toDevice * QTransform::fromTranslate(-pixels.left(), -pixels.top()));
    shape.setCompositionMode(QPainter::CompositionMode_Source);
    shape.setPen(pen);
    shape.setBrush(brush);
    shape.drawPath(path);
  }
  painter.save();
  painter.resetTransform();
  scratch.setDevicePixelRatio(ratio);
  painter.drawImage(QPointF(pixels.topLeft()) / ratio, scratch);
  painter.restore();
}

}  // namespace

void fillTranslucentPath(QPainter &painter, const QPainterPath &path, const QBrush &brush) {
  drawThroughScratch(painter, path, Qt::NoPen, brush, 1);
}

void strokeTranslucentPath(QPainter &painter, const QPainterPath &path, const QPen &pen) {
  drawThroughScratch(painter, path, pen, Qt::NoBrush, pen.widthF() / 2 + 2);
}

}  // namespace vornel::kit
