#include "develop/views/canvas_painting.h"

#include <QImage>
#include <QPainter>

namespace vornel::develop {

void paintSurfaceFrame(QPainter &painter, const QRectF &target, const CanvasSurface &surface, qreal pixelRatio,
                       const QColor &surround) {
  surface.withFrame([&](const CanvasSurface::Frame &frame) {
    if (!frame.pixels || frame.width < 1 || frame.height < 1) {
      painter.fillRect(target, surround);
      return;
    }
    QImage image(frame.pixels, frame.width, frame.height, frame.stride, QImage::Format_RGB32);
    image.setDevicePixelRatio(pixelRatio);
    painter.drawImage(target, image);
  });
}

void paintReadbackArrangement(QPainter &painter, const QRectF &target, const QList<ReadbackDraw> &draws,
                              const ReadbackFrames &frames, const QColor &surround) {
  painter.fillRect(target, surround);
  for (const ReadbackDraw &draw : draws) {
    painter.save();
    painter.setClipRect(draw.clip ? draw.clip->translated(target.topLeft()) : target);
    const QImage &image = frames.image(draw.source);
    const QRectF placed = draw.target.translated(target.topLeft());
    // At actual size and its multiples each pixel of the photo fills whole
    // screen pixels with its own value: a smoothed draw would blur exactly
    // what a photographer zooms in to check.
    const std::optional<QRectF> whole = wholePixelTarget(placed, image.size(), painter.device()->devicePixelRatioF());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !whole);
    painter.drawImage(whole.value_or(placed), image);
    painter.restore();
  }
}

}  // namespace vornel::develop
