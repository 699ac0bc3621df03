#pragma once

#include "develop/wheel_math.h"

#include <QPointF>

#include <optional>
#include <utility>

namespace vornel::develop {

// One drag of a colour wheel: the puck moves relative to where it was when
// the drag began, by 0.6 of the pointer's travel (0.09 with Shift, re-read
// at every change so the whole movement rescales), and an Alt-drag holds
// hue or amount once the movement shows which one it leaves alone.
class WheelDrag {
 public:
  struct Value {
    double hue = 0;
    double sat = 0;
    bool operator==(const Value &) const = default;
  };

  // The values to write for a change of the drag: `current` is what the
  // wheel shows now, `translation` the pointer's travel since the press.
  Value changed(Value current, QPointF translation, double diameter, bool shift, bool alt);
  void ended();
  bool isDragging() const { return anchor_.has_value(); }

  static constexpr double gain = 0.6;
  static constexpr double fineGain = 0.09;

 private:
  std::optional<Value> anchor_;
  std::optional<WheelMath::LockedAxis> lock_;
};

// One drag of a luminance strip: the value moves from where it was by the
// same gains, a full strip width being the whole range of 2.
class StripDrag {
 public:
  // None for a strip without width.
  std::optional<double> changed(double current, double translationX, double width, bool shift);
  void ended() { anchor_.reset(); }

 private:
  std::optional<double> anchor_;
};

}  // namespace vornel::develop
