#pragma once

#include "kit/param_format.h"

#include <QString>
#include <Qt>

#include <functional>
#include <optional>
#include <span>

namespace vornel::kit {

// The allowed values of a control, both ends included.
struct ValueRange {
  double lower = 0;
  double upper = 1;

  double clamped(double value) const { return std::min(std::max(value, lower), upper); }
  double span() const { return upper - lower; }
  bool operator==(const ValueRange &) const = default;
};

// A non-linear mapping between a value and its place on a track (0…1).
// Neither direction clamps.
struct SliderCurve {
  std::function<double(double)> toUnit{};
  std::function<double(double)> fromUnit{};

  // Linear in mireds between two temperatures in kelvin, so the warm end of
  // the track is finer.
  static SliderCurve mired(double kelvinMin, double kelvinMax);
};

// The arithmetic of every slider: track places, detents, typed entry,
// keyboard nudges and scrubbing. Shift and Alt are the only modifiers read
// (Alt stands for the fine key); Shift wins when both are held.
namespace SliderMath {

inline constexpr double detentThreshold = 0.012;
inline constexpr double scrubTravel = 220;  // points that sweep the whole range once
inline constexpr double scrubFineGain = 0.15;

double frac(double value, ValueRange range, const std::optional<SliderCurve> &curve = std::nullopt);
double value(double frac, ValueRange range, const std::optional<SliderCurve> &curve = std::nullopt);
// The first detent, in list order, within the threshold of `frac`.
std::optional<double> nearestDetent(double frac, std::span<const double> detents, ValueRange range,
                                    const std::optional<SliderCurve> &curve = std::nullopt);
// `value` on the step grid when the step is positive, clamped.
double snapped(double value, ValueRange range, double step);
std::optional<double> commit(QStringView text, const ParamFormat &format, ValueRange range, double step);
double nudged(double value, int direction, Qt::KeyboardModifiers modifiers, double step, ValueRange range);
double scrubbed(double anchor, double translation, ValueRange range, double step, bool fine);
// Whether `value` reads as its default: within half a step, or 0.00005
// without a step.
bool isAtDefault(double value, double defaultValue, double step);

}  // namespace SliderMath

}  // namespace vornel::kit
