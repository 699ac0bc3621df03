#pragma once

// A tone curve through its control points as a smooth function: piecewise
// cubic Hermite with tangents limited so that it never overshoots between
// points that rise or fall steadily. What the curve editor draws and what
// the session blends and drags with, so the three always agree.

#include "document/curves.h"

#include <QList>

#include <vector>

namespace vornel::bridge {

class MonoInterp {
 public:
  // Any order, any length, duplicates allowed: of points closer than 1e-9 in
  // x only the first kept.
  explicit MonoInterp(const QList<CurvePointM> &points);

  // No points: the identity; one point: its y everywhere; flat beyond the
  // end points. Not clamped.
  double eval(double x) const;

  const std::vector<double> &xs() const { return xs_; }
  const std::vector<double> &ys() const { return ys_; }
  const std::vector<double> &tangents() const { return m_; }

 private:
  std::vector<double> xs_;
  std::vector<double> ys_;
  std::vector<double> m_;
};

}  // namespace vornel::bridge
