#include "develop/overlay_geometry.h"

#include "session/viewport_physics.h"

#include <cmath>

namespace vornel::develop {

QRectF fittedImageRect(qint64 imageWidth, qint64 imageHeight, QSizeF canvasSize, double inset) {
  return session::ViewportPhysics::fittedImageRect(imageWidth, imageHeight, canvasSize, inset);
}

QRectF displayedImageRect(qint64 imageWidth, qint64 imageHeight, QSizeF canvasSize, double inset, double zoomScale,
                          QPointF panOffset) {
  return session::ViewportPhysics::displayedImageRect(imageWidth, imageHeight, canvasSize, inset, zoomScale, panOffset);
}

QPointF rotateVec(QPointF vector, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return {vector.x() * c - vector.y() * s, vector.x() * s + vector.y() * c};
}

QString percentText(double fraction) {
  const double percent = fraction * 100;
  if (!std::isfinite(percent)) return QStringLiteral("—");
  return QString::number(qint64(std::round(percent)));
}

}  // namespace vornel::develop
