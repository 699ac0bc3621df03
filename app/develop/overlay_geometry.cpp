/*
 * Rotates vectors and words fractions as percentages with plain functions that hold no state.
 */
#include "develop/overlay_geometry.h"

#include <cmath>

namespace vornel::develop {

QPointF rotateVec(QPointF vector, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return {vector.x() * c - vector.y() * s, vector.x() * s + vector.y() * c};
}

QString percentText(double fraction) {
  const double percent = fraction * 100;
  // Casting an infinity to an integer would be undefined, so it leaves here.
  if (!std::isfinite(percent)) return QStringLiteral("—");
  return QString::number(qint64(std::round(percent)));
}

}  // namespace vornel::develop
