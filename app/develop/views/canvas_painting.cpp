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

}  // namespace vornel::develop
