/*
 * Tests tone curves for the identity by their stored points, not their shape: a third point at
 * (0.5, 0.5) makes the answer false, as does a NaN coordinate.
 */
#include "core/edit_state.h"

#include <cmath>

namespace vornel::edit {
namespace {

bool is_identity_curve(const std::vector<CurvePoint> &points) {
  constexpr float tolerance = 0.000001f;
  return points.size() == 2 && std::fabs(points[0].x) < tolerance && std::fabs(points[0].y) < tolerance &&
         std::fabs(points[1].x - 1) < tolerance && std::fabs(points[1].y - 1) < tolerance;
}

}  // namespace

bool Curves::is_identity() const {
  return is_identity_curve(rgb) && is_identity_curve(r) && is_identity_curve(g) && is_identity_curve(b);
}

}  // namespace vornel::edit
