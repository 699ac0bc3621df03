/*
 * Turns the pointer's whole travel since the press into wheel and strip values, measured from an
 * anchor that the first change stores. Later values of `current` are ignored, so rounding in what
 * was written cannot build up. ended() must run between drags, or the next one starts from the old
 * anchor.
 */
#include "develop/wheel_drag.h"

#include <algorithm>

namespace vornel::develop {

WheelDrag::Value WheelDrag::changed(Value current, QPointF translation, double diameter, bool shift, bool alt) {
  if (!anchor_) {
    anchor_ = current;
    lock_.reset();
  }
  const double radius = diameter / 2;
  const QPointF start = WheelMath::cartesian(anchor_->hue, anchor_->sat, radius);
  const QPointF moved = start + (shift ? fineGain : gain) * translation;
  auto [hue, sat] = WheelMath::polar(moved.x(), moved.y(), radius);
  // The neutral centre has no direction: a press there, or a return to it,
  // keeps the hue the wheel had.
  if (moved.isNull()) hue = anchor_->hue;
  if (alt) {
    lock_ = WheelMath::resolveAxisLock(lock_, {anchor_->hue, anchor_->sat}, hue, sat);
    if (lock_ == WheelMath::LockedAxis::Hue) hue = anchor_->hue;
    if (lock_ == WheelMath::LockedAxis::Sat) sat = anchor_->sat;
  } else {
    // Letting go of Alt drops the lock, so pressing it again picks the axis afresh.
    lock_.reset();
  }
  return {hue, std::clamp(sat, 0.0, 1.0)};
}

void WheelDrag::ended() {
  anchor_.reset();
  lock_.reset();
}

std::optional<double> StripDrag::changed(double current, double translationX, double width, bool shift) {
  if (!anchor_) anchor_ = current;
  if (width <= 0) return std::nullopt;
  const double gain = shift ? WheelDrag::fineGain : WheelDrag::gain;
  // From an anchor of 0.2, 50 pixels along a 200 pixel strip give 0.2 + 0.6 * 0.5 = 0.5.
  return std::clamp(*anchor_ + gain * (translationX / width * 2), -1.0, 1.0);
}

}  // namespace vornel::develop
