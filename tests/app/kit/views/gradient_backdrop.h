#pragma once

// A backdrop that is not one colour, for tests that lay translucent pictures
// over it and compare: a diagonal ramp from crimson to sky blue.

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace vornel::test {

inline QImage gradientBackdrop(QSize size, qreal ratio, QImage::Format format) {
  QImage image(size * ratio, format);
  image.setDevicePixelRatio(ratio);
  QPainter painter(&image);
  QLinearGradient ramp(0, 0, size.width(), size.height());
  ramp.setColorAt(0, QColor(200, 40, 90));
  ramp.setColorAt(1, QColor(20, 180, 240));
  painter.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), ramp);
  return image;
}

}  // namespace vornel::test
