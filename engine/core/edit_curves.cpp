/*
 * Fits tone curves and samples them into a 256-entry table. The constructor does the fitting: it
 * cleans and sorts the points, then derives one tangent per knot, and eval only reads the result.
 * Table building fits four curves and feeds each channel's output through the master.
 */
#include "core/edit_curves.h"

#include <algorithm>
#include <cmath>

#include "base/quantize.h"

namespace vornel::edit {

namespace {
constexpr float kMinKnotGap = 1e-6f;
constexpr float kFlatSecant = 1e-6f;
}  // namespace

Interpolator::Interpolator(const std::vector<CurvePoint> &points) {
  std::vector<CurvePoint> kept;
  // Non-finite points go before the sort, since a NaN would break its ordering.
  for (const CurvePoint &p : points) {
    if (std::isfinite(p.x) && std::isfinite(p.y))
      kept.push_back({std::clamp(p.x, 0.0f, 1.0f), std::clamp(p.y, 0.0f, 1.0f)});
  }
  std::stable_sort(kept.begin(), kept.end(), [](const CurvePoint &a, const CurvePoint &b) { return a.x < b.x; });
  for (const CurvePoint &p : kept) {
    // After the stable sort, the first given of several points sharing an x wins.
    if (!xs_.empty() && std::fabs(p.x - xs_.back()) < kMinKnotGap) continue;
    xs_.push_back(p.x);
    ys_.push_back(p.y);
  }
  if (xs_.empty()) {
    xs_ = {0, 1};
    ys_ = {0, 1};
  }
  const std::size_t n = xs_.size();
  ms_.assign(n, 0.0f);
  if (n == 1) return;

  std::vector<float> secants(n - 1);
  for (std::size_t k = 0; k + 1 < n; ++k) secants[k] = (ys_[k + 1] - ys_[k]) / std::max(xs_[k + 1] - xs_[k], 1e-9f);
  ms_[0] = secants[0];
  ms_[n - 1] = secants[n - 2];
  for (std::size_t k = 1; k + 1 < n; ++k) ms_[k] = (secants[k - 1] + secants[k]) * 0.5f;

  for (std::size_t k = 0; k + 1 < n; ++k) {
    const float d = secants[k];
    if (std::fabs(d) < kFlatSecant) {
      ms_[k] = 0;
      ms_[k + 1] = 0;
      continue;
    }
    const float a = ms_[k] / d;
    const float b = ms_[k + 1] / d;
    const float s = a * a + b * b;
    // Scales both tangents back onto the radius-3 circle. Knots (0, 0), (0.5, 0.1), (1, 1) have
    // secants 0.2 and 1.8, so the middle tangent is 1; in the first interval a = 1, b = 5, s = 26,
    // and the tangents shrink to about 0.118 and 0.588.
    if (s > 9) {
      const float tau = 3 / std::sqrt(s);
      ms_[k] = a * tau * d;
      ms_[k + 1] = b * tau * d;
    }
  }
}

float Interpolator::eval(float x) const {
  const std::size_t n = xs_.size();
  if (n == 1 || x <= xs_.front()) return ys_.front();
  if (x >= xs_.back()) return ys_.back();
  // The search stops in range because x is below the last knot here.
  std::size_t k = 0;
  while (x > xs_[k + 1]) ++k;
  const float h = xs_[k + 1] - xs_[k];
  const float t = (x - xs_[k]) / h;
  const float t2 = t * t;
  const float t3 = t2 * t;
  return (2 * t3 - 3 * t2 + 1) * ys_[k] + h * (t3 - 2 * t2 + t) * ms_[k] + (3 * t2 - 2 * t3) * ys_[k + 1] +
         h * (t3 - t2) * ms_[k + 1];
}

CurveTable build_curve_lut(const Curves &curves) {
  const Interpolator master(curves.rgb);
  const std::array<Interpolator, 3> channels{Interpolator(curves.r), Interpolator(curves.g), Interpolator(curves.b)};
  CurveTable table{};
  for (std::size_t i = 0; i < 256; ++i) {
    const float t = static_cast<float>(i) / 255.0f;
    for (std::size_t c = 0; c < 3; ++c) table[i * 4 + c] = quantize_u8(master.eval(channels[c].eval(t)));
    table[i * 4 + 3] = 255;
  }
  return table;
}

}  // namespace vornel::edit
