/*
 * Prepares a smooth curve once in the constructor and evaluates it on demand. The constructor
 * sorts the points, drops those too close in x, and derives one tangent per kept point; eval then
 * finds the segment around x and blends its end values and tangents.
 */
#include "document/mono_interp.h"

#include <algorithm>
#include <cmath>

namespace vornel::bridge {

MonoInterp::MonoInterp(const QList<CurvePointM> &points) {
  std::vector<CurvePointM> sorted(points.cbegin(), points.cend());
  // The sort is stable, so points with equal x keep their given order and the earliest one is
  // kept.
  std::stable_sort(sorted.begin(), sorted.end(), [](const CurvePointM &a, const CurvePointM &b) { return a.x < b.x; });
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    // Each point is judged against its sorted predecessor, kept or not.
    if (i > 0 && !(sorted[i - 1].x + 1e-9 < sorted[i].x)) continue;
    xs_.push_back(sorted[i].x);
    ys_.push_back(sorted[i].y);
  }
  const std::size_t n = xs_.size();
  // With fewer than two points the tangents stay empty; eval returns before it would read them.
  if (n < 2) return;

  std::vector<double> secants(n - 1);
  for (std::size_t k = 0; k + 1 < n; ++k) secants[k] = (ys_[k + 1] - ys_[k]) / (xs_[k + 1] - xs_[k]);
  m_.resize(n);
  m_[0] = secants[0];
  m_[n - 1] = secants[n - 2];
  for (std::size_t k = 1; k + 1 < n; ++k) m_[k] = (secants[k - 1] + secants[k]) * 0.5;
  for (std::size_t k = 0; k + 1 < n; ++k) {
    const double d = secants[k];
    // A level segment gets level tangents at both ends, which keeps it flat and avoids dividing by
    // zero below.
    if (d == 0) {
      m_[k] = 0;
      m_[k + 1] = 0;
      continue;
    }
    const double alpha = m_[k] / d, beta = m_[k + 1] / d;
    const double s = alpha * alpha + beta * beta;
    // Scales both tangents back when they are too steep for the segment. For (0,0), (1,1), (2,11)
    // the secants are 1 and 10 and the middle tangent starts at 5.5; in the first segment s is
    // 31.25 and tau about 0.54, leaving tangents of about 0.54 and 2.95.
    if (s > 9) {
      const double tau = 3 / std::sqrt(s);
      m_[k] = d * alpha * tau;
      m_[k + 1] = d * beta * tau;
    }
  }
}

double MonoInterp::eval(double x) const {
  const std::size_t n = xs_.size();
  if (n == 0) return x;
  if (n == 1) return ys_[0];
  if (x <= xs_[0]) return ys_[0];
  if (x >= xs_[n - 1]) return ys_[n - 1];
  // The checks above leave x below the last point, so the search stops before running off the end.
  std::size_t k = 0;
  while (xs_[k + 1] < x) ++k;
  const double h = xs_[k + 1] - xs_[k];
  const double t = (x - xs_[k]) / h;
  const double t2 = t * t, t3 = t2 * t;
  const double h00 = 2 * t3 - 3 * t2 + 1, h10 = t3 - 2 * t2 + t, h01 = 3 * t2 - 2 * t3, h11 = t3 - t2;
  return h00 * ys_[k] + h * h10 * m_[k] + h01 * ys_[k + 1] + h * h11 * m_[k + 1];
}

}  // namespace vornel::bridge
