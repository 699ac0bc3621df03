#pragma once

#include <QPointF>
#include <QString>

#include <optional>
#include <utility>

namespace vornel::develop {

// The geometry, stepping and readout rules of the colour-grading wheels.
// Angles in degrees, hue 0 at 12 o'clock growing clockwise on screen; points
// relative to the wheel's centre with y growing downwards.
namespace WheelMath {

inline constexpr double hueStep = 1;
inline constexpr double satStep = 0.01;
inline constexpr double lumStep = 0.01;

// The axis held fixed during an Alt-drag.
enum class LockedAxis { Hue, Sat };

QPointF cartesian(double hue, double sat, double r);
// (hue, sat) of a point; sat is capped at 1 and not divided by a radius of
// 1 or less.
std::pair<double, double> polar(double dx, double dy, double r);
double wrappedDegrees(double degrees);
double circularDiff(double a, double b);
// An existing lock holds; a new one is taken once the movement passes 0.04
// (hue change over 180 against the amount change), a tie locking the hue.
std::optional<LockedAxis> resolveAxisLock(std::optional<LockedAxis> existing, std::pair<double, double> anchor,
                                          double newHue, double newSat);
double nextHue(double hue, int direction, double multiplier);
double nextSat(double sat, int direction, double multiplier);
double nextLum(double lum, int direction, double multiplier);
// "210°  S 25  L -10"; without amount, "S 0  L +0".
QString hslReadout(double hue, double sat, double lum);

}  // namespace WheelMath

// Rounded to a whole number, halves away from zero, saturating far outside
// the integers.
long long roundedWhole(double value);

}  // namespace vornel::develop
