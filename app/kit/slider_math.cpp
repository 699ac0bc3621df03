/*
 * Converts between a control's value and its place on the track, and turns typing, key presses and
 * drags into new values. Typed and scrubbed input ends in snapped(), which keeps it in range and
 * on the step grid; a nudge with Alt is only clamped. Where a curve is given it replaces the
 * linear mapping, and the range is then ignored.
 */
#include "kit/slider_math.h"

#include <algorithm>
#include <cmath>

namespace vornel::kit {

namespace {

double clamp01(double value) { return std::clamp(value, 0.0, 1.0); }

}  // namespace

SliderCurve SliderCurve::mired(double kelvinMin, double kelvinMax) {
  // A mired is a million divided by kelvin, so the lowest temperature has the largest figure. From
  // 2000 to 10000 K the mireds run from 500 to 100, and 5000 K (200) sits at 300 / 400 = 0.75.
  // Both bounds must be above zero.
  const double miredMin = 1'000'000 / kelvinMin;
  const double span = miredMin - 1'000'000 / kelvinMax;
  return {
      [miredMin, span](double kelvin) {
        return span > 0 ? (miredMin - 1'000'000 / std::max(kelvin, 1.0)) / span : 0.0;
      },
      [miredMin, span, kelvinMin](double unit) {
        return span > 0 ? 1'000'000 / std::max(miredMin - unit * span, 1.0) : kelvinMin;
      },
  };
}

namespace SliderMath {

double frac(double value, ValueRange range, const std::optional<SliderCurve> &curve) {
  if (curve) return clamp01(curve->toUnit(value));
  if (range.span() > 0) return clamp01((value - range.lower) / range.span());
  return 0;
}

double value(double frac, ValueRange range, const std::optional<SliderCurve> &curve) {
  const double unit = clamp01(frac);
  if (curve) return curve->fromUnit(unit);
  return range.lower + range.span() * unit;
}

std::optional<double> nearestDetent(double fraction, std::span<const double> detents, ValueRange range,
                                    const std::optional<SliderCurve> &curve) {
  for (const double detent : detents) {
    if (std::abs(frac(detent, range, curve) - fraction) < detentThreshold) return detent;
  }
  return std::nullopt;
}

double snapped(double value, ValueRange range, double step) {
  double result = range.clamped(value);
  // The grid counts from zero, not from the lower end, and rounding can leave the range, hence the
  // second clamp: with step 4 over 0 to 10, 10 rounds to 12 and returns to 10.
  if (step > 0) result = range.clamped(std::round(result / step) * step);
  return result;
}

std::optional<double> commit(QStringView text, const ParamFormat &format, ValueRange range, double step) {
  const std::optional<double> parsed = format.parse(text);
  if (!parsed) return std::nullopt;
  return snapped(*parsed, range, step);
}

double nudged(double value, int direction, Qt::KeyboardModifiers modifiers, double step, ValueRange range) {
  const double base = step > 0 ? step : std::max(range.span() / 100, 0.01);
  const bool shift = modifiers.testFlag(Qt::ShiftModifier);
  const bool alt = modifiers.testFlag(Qt::AltModifier);
  // Alt moves a tenth of a step, which snapping would undo: with step 1, 5.1 would round back to
  // 5.
  const double factor = shift ? 10 : alt ? 0.1 : 1;
  const double moved = range.clamped(value + direction * factor * base);
  // Alt leaves the result off the step grid, also when Shift chose the factor.
  return alt ? moved : snapped(moved, range, step);
}

double scrubbed(double anchor, double translation, ValueRange range, double step, bool fine) {
  // Over a range of 0 to 100, a drag of 110 points adds 50, or 7.5 when fine.
  return snapped(anchor + translation / scrubTravel * range.span() * (fine ? scrubFineGain : 1), range, step);
}

bool isAtDefault(double value, double defaultValue, double step) {
  const double tolerance = step > 0.0001 ? step / 2 : 0.00005;
  return std::abs(value - defaultValue) <= tolerance;
}

}  // namespace SliderMath

}  // namespace vornel::kit
