#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/edit_state.h"

namespace vornel::edit {

// A monotone cubic Hermite curve through cleaned control points
// (Fritsch–Carlson tangents limited to the circle of radius 3). Unlike the
// published method a tangent is not zeroed where the secants change sign, so
// non-monotone data overshoots between knots; callers clamp.
class Interpolator {
 public:
  explicit Interpolator(const std::vector<CurvePoint> &points);

  // Flat beyond the end knots; not clamped between them.
  float eval(float x) const;

  const std::vector<float> &knots() const { return xs_; }
  const std::vector<float> &values() const { return ys_; }
  const std::vector<float> &tangents() const { return ms_; }

 private:
  std::vector<float> xs_;
  std::vector<float> ys_;
  std::vector<float> ms_;
};

// 256 RGBA8 entries: entry i holds master(channel(i / 255)) per channel, alpha 255.
using CurveTable = std::array<std::uint8_t, 1024>;

CurveTable build_curve_lut(const Curves &curves);

}  // namespace vornel::edit
