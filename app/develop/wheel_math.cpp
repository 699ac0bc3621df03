/*
 * Converts between a wheel's hue and amount and points around its centre, steps those values and
 * formats them for display. Both conversions carry a quarter-turn offset, because sine and cosine
 * count angles from the right-hand axis while hue counts from the top.
 */
#include "develop/wheel_math.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vornel::develop {

long long roundedWhole(double value) {
  // llround has no dependable result for NaN or beyond the range of long long, hence the 0 and the
  // clamp just inside that range.
  if (std::isnan(value)) return 0;
  return std::llround(std::clamp(value, -9.0e18, 9.0e18));
}

namespace WheelMath {

namespace {
constexpr double degreesPerRadian = 180 / std::numbers::pi;
constexpr double lockThreshold = 0.04;

QString lumPart(double lum) {
  const long long l = roundedWhole(lum * 100);
  // The sign is chosen after rounding, so a lum of -0.004 reads +0.
  return l >= 0 ? u'+' + QString::number(l) : QString::number(l);
}
}  // namespace

QPointF cartesian(double hue, double sat, double r) {
  const double rho = sat * r;
  const double a = (hue - 90) / degreesPerRadian;
  return {rho * std::cos(a), rho * std::sin(a)};
}

std::pair<double, double> polar(double dx, double dy, double r) {
  // atan2 gives -180…180, so the extra full turn keeps fmod's operand positive: straight up, (0,
  // -1), is -90 + 90 + 360 = 360, which wraps to 0.
  const double hue = std::fmod(std::atan2(dy, dx) * degreesPerRadian + 90 + 360, 360.0);
  double sat = std::hypot(dx, dy);
  if (r > 1) sat /= r;
  return {hue, std::min(sat, 1.0)};
}

double wrappedDegrees(double degrees) {
  const double remainder = std::fmod(degrees, 360.0);
  return remainder < 0 ? remainder + 360 : remainder;
}

double circularDiff(double a, double b) {
  const double d = std::fmod(std::abs(a - b), 360.0);
  // Takes the shorter way round: 350 and 10 are 340 apart one way and 20 the other, giving 20.
  return std::min(d, 360 - d);
}

std::optional<LockedAxis> resolveAxisLock(std::optional<LockedAxis> existing, std::pair<double, double> anchor,
                                          double newHue, double newSat) {
  if (existing) return existing;
  const double deltaHue = circularDiff(newHue, anchor.first) / 180;
  const double deltaSat = std::abs(newSat - anchor.second);
  if (std::max(deltaHue, deltaSat) <= lockThreshold) return std::nullopt;
  // The axis that moved less is held: from hue 10, sat 0.5 to hue 28, sat 0.52 the changes are 0.1
  // and 0.02, so Sat is locked.
  return deltaHue > deltaSat ? LockedAxis::Sat : LockedAxis::Hue;
}

double nextHue(double hue, int direction, double multiplier) {
  return wrappedDegrees(hue + direction * multiplier * hueStep);
}

double nextSat(double sat, int direction, double multiplier) {
  return std::clamp(sat + direction * multiplier * satStep, 0.0, 1.0);
}

double nextLum(double lum, int direction, double multiplier) {
  return std::clamp(lum + direction * multiplier * lumStep, -1.0, 1.0);
}

QString hslReadout(double hue, double sat, double lum) {
  if (sat < 0.001) return QStringLiteral("S 0  L ") + lumPart(lum);
  // Rounding can turn 359.6 into 360, which has to read as 0.
  const long long degrees = ((roundedWhole(hue) % 360) + 360) % 360;
  return QString::number(degrees) + QStringLiteral("°  S ") + QString::number(roundedWhole(sat * 100)) +
         QStringLiteral("  L ") + lumPart(lum);
}

}  // namespace WheelMath

}  // namespace vornel::develop
