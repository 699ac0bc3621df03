/*
 * Edits the point list of the current curve channel from drags, clicks, nudges and presets, and
 * derives the texts and histogram outline shown with it. Points are read afresh through the
 * bindings, so the model itself keeps only indices and click timing. A drag runs from dragChanged,
 * whose first call grabs or inserts a point and whose calls all move it, to dragEnded, which
 * selects or removes it and lets it go.
 */
#include "develop/curve_editor_model.h"

#include "develop/wheel_math.h"

#include <algorithm>
#include <cmath>

namespace vornel::develop {

namespace {

double clamp01(double value) { return std::clamp(value, 0.0, 1.0); }

QList<bridge::CurvePointM> pointsOf(std::initializer_list<std::pair<double, double>> pairs) {
  QList<bridge::CurvePointM> points;
  for (const auto &[x, y] : pairs) points.append({x, y});
  return points;
}

}  // namespace

const QString CurveEditorModel::readoutPlaceholder = QStringLiteral("IN 000 → OUT 000");

CurveEditorModel::CurveEditorModel(kit::Binding<bridge::CurvesM> curves, kit::Binding<bridge::CurveChannel> channel,
                                   std::function<void()> onChange)
    : curves_(std::move(curves)), channel_(std::move(channel)), onChange_(std::move(onChange)) {}

QList<bridge::CurvePointM> CurveEditorModel::points() const { return curves_.get()[channel_.get()]; }

void CurveEditorModel::writePoints(QList<bridge::CurvePointM> points) {
  // The whole set of curves is copied and written back with one list replaced, so the other
  // channels keep their points.
  bridge::CurvesM curves = curves_.get();
  curves[channel_.get()] = std::move(points);
  curves_.write(curves);
  if (onChange_) onChange_();
}

// The list can shrink through the bindings while an index is held, so a stored index that no
// longer fits reads as none.
std::optional<int> CurveEditorModel::validIndex(std::optional<int> index) const {
  if (!index || *index < 0 || *index >= points().size()) return std::nullopt;
  return index;
}

std::optional<int> CurveEditorModel::selectedIndex() const { return validIndex(selectedIndex_); }
std::optional<int> CurveEditorModel::activeIndex() const { return validIndex(activeIndex_); }

// The first point stays at 0 and the last at 1; any other stays between its
// neighbours (the upper end wins when there is no room).
double CurveEditorModel::clampedX(const QList<bridge::CurvePointM> &points, int index, double x) {
  if (index == 0) return 0;
  if (index == points.size() - 1) return 1;
  const double lo = points[index - 1].x + neighbourGap;
  const double hi = points[index + 1].x - neighbourGap;
  return std::min(std::max(x, lo), hi);
}

void CurveEditorModel::dragChanged(QPointF start, QPointF location, QSizeF plot) {
  const double w = plot.width(), h = plot.height();
  if (!(w > 1 && h > 1)) return;
  QList<bridge::CurvePointM> list = points();
  // Only a drag without an active point looks for one, so passing close to other points later in
  // the drag does not switch to them.
  if (!activeIndex_) {
    std::optional<int> nearest;
    double nearestDistance = grabRadius;
    for (int i = 0; i < list.size(); ++i) {
      // Curve y grows upwards and plot y downwards: in a 200 by 100 plot the point (0.5, 0.75)
      // lies at (100, 25). Distances are in plot units, so the grab area stays round whatever the
      // plot's shape.
      const double distance = std::hypot(w * list[i].x - start.x(), h * (1 - list[i].y) - start.y());
      if (distance < nearestDistance) {
        nearest = i;
        nearestDistance = distance;
      }
    }
    if (nearest) {
      activeIndex_ = nearest;
      createdThisDrag_ = false;
    } else {
      const double nx = clamp01(start.x() / w);
      const double ny = clamp01(1 - start.y() / h);
      // b becomes the index of the first point to the right of the press, which is where insertion
      // keeps the list sorted by x.
      int b = 0;
      while (b < list.size() && !(list[b].x > nx)) ++b;
      const double lower = (b == 0 ? 0.0 : list[b - 1].x) + neighbourGap;
      const double upper = b == list.size() ? 1 - neighbourGap : list[b].x - neighbourGap;
      // Without room between the neighbours nothing is inserted, and std::clamp needs ordered
      // bounds. A press at x 1 with the last point also at 1 gives lower 1.001 and upper 0.999, so
      // it is ignored.
      if (!(lower < upper)) return;
      list.insert(b, {std::clamp(nx, lower, upper), ny});
      activeIndex_ = b;
      createdThisDrag_ = true;
    }
  }
  // The list may have become shorter since the grab; the change is then dropped rather than
  // applied to some other point.
  if (*activeIndex_ < 0 || *activeIndex_ >= list.size()) return;
  const int index = *activeIndex_;
  list[index] = {clampedX(list, index, clamp01(location.x() / w)), clamp01(1 - location.y() / h)};
  writePoints(list);
}

void CurveEditorModel::dragEnded(QPointF start, QPointF end, Clock::time_point now) {
  if (!activeIndex_) {
    createdThisDrag_ = false;
    return;
  }
  const int index = *activeIndex_;
  // A press that inserted its point selects it but records no tap, so it does not count as the
  // first click of a double click.
  if (createdThisDrag_) {
    selectedIndex_ = index;
  } else if (std::hypot(end.x() - start.x(), end.y() - start.y()) < clickTravel) {
    const qsizetype count = points().size();
    // The end points cannot be removed: of three points only index 1 qualifies.
    const bool interior = index >= 1 && index <= count - 2 && count >= 3;
    if (interior && lastTapIndex_ == index && lastTapAt_ && now - *lastTapAt_ < doubleClickInterval) {
      QList<bridge::CurvePointM> list = points();
      list.removeAt(index);
      writePoints(list);
      // The next point now has the removed one's index. Forgetting the tap keeps a quick third
      // click from removing that one too, and clearing the selection keeps it from passing to that
      // point.
      lastTapIndex_.reset();
      lastTapAt_.reset();
      selectedIndex_.reset();
    } else {
      lastTapIndex_ = index;
      lastTapAt_ = now;
      selectedIndex_ = index;
    }
  } else {
    lastTapIndex_.reset();
    lastTapAt_.reset();
    selectedIndex_ = index;
  }
  // Until this is cleared, the next press would go on moving the old point instead of searching
  // for one.
  activeIndex_.reset();
  createdThisDrag_ = false;
}

void CurveEditorModel::nudgeSelected(int dx, int dy, bool shift, bool alt) {
  if (!selectedIndex_) return;
  // A stale selection is dropped for good here, so it cannot come back if the list grows again.
  if (!validIndex(selectedIndex_)) {
    selectedIndex_.reset();
    return;
  }
  // Shift wins when both keys are held. A Shift step left from 0.5 aims at 0.4, but a neighbour at
  // 0.45 stops it at 0.451.
  const double step = shift ? 0.1 : alt ? 0.001 : 0.01;
  QList<bridge::CurvePointM> list = points();
  const int index = *selectedIndex_;
  const double x = clamp01(list[index].x + dx * step);
  const double y = clamp01(list[index].y + dy * step);
  list[index] = {clampedX(list, index, x), y};
  writePoints(list);
}

void CurveEditorModel::reset() {
  // Every channel goes back to identity, not just the one being edited.
  curves_.write(bridge::CurvesM::identity);
  selectedIndex_.reset();
  if (onChange_) onChange_();
}

void CurveEditorModel::applyPreset(Preset preset) {
  bridge::CurvesM curves = curves_.get();
  // Presets ignore the selected channel: three replace only the rgb list, and CoolRgb replaces r
  // and b and leaves rgb and g as they are.
  switch (preset) {
    case Preset::LiftShadows: curves.rgb = pointsOf({{0, 0.08}, {0.5, 0.55}, {1, 1}}); break;
    case Preset::MatteFade: curves.rgb = pointsOf({{0, 0.06}, {1, 0.92}}); break;
    case Preset::SCurve: curves.rgb = pointsOf({{0, 0}, {0.25, 0.18}, {0.75, 0.82}, {1, 1}}); break;
    case Preset::CoolRgb:
      curves.r = pointsOf({{0, 0}, {1, 0.92}});
      curves_.write(curves);
      curves.b = pointsOf({{0, 0.05}, {1, 1}});
      break;
  }
  curves_.write(curves);
  if (onChange_) onChange_();
}

std::optional<bridge::CurvePointM> CurveEditorModel::readoutPoint() const {
  const QList<bridge::CurvePointM> list = points();
  // The point being dragged takes precedence over the selected one, so the readout follows the
  // drag.
  if (const auto active = validIndex(activeIndex_)) return list[*active];
  if (const auto selected = validIndex(selectedIndex_)) return list[*selected];
  return std::nullopt;
}

QString CurveEditorModel::readoutText() const {
  const auto point = readoutPoint();
  if (!point) return readoutPlaceholder;
  const auto whole = [](double v) {
    return std::isfinite(v) ? QString::number(roundedWhole(v * 255)) : QStringLiteral("—");
  };
  return QStringLiteral("IN ") + whole(point->x) + QStringLiteral(" → OUT ") + whole(point->y);
}

QString CurveEditorModel::accessibilityName() const {
  return bridge::curveChannelText(channel_.get()) + QStringLiteral(" tone curve");
}

QString CurveEditorModel::accessibilityValue() const {
  const QList<bridge::CurvePointM> list = points();
  const auto selected = validIndex(selectedIndex_);
  if (!selected) return QString::number(list.size()) + QStringLiteral(" points");
  const auto percent = [](double v) {
    return std::isfinite(v) ? QString::number(roundedWhole(v * 100)) : QStringLiteral("—");
  };
  const bridge::CurvePointM &point = list[*selected];
  return QStringLiteral("Point %1 of %2 selected, input %3, output %4")
      .arg(*selected + 1)
      .arg(list.size())
      .arg(percent(point.x), percent(point.y));
}

QPolygonF CurveEditorModel::histogramPolygon(const bridge::HistogramData &histogram, bridge::CurveChannel channel,
                                             QSizeF plot) {
  QList<double> bins;
  switch (channel) {
    case bridge::CurveChannel::Rgb: {
      // The shortest channel sets the bin count, so the sum never indexes past the end of another.
      const qsizetype n = std::min({histogram.r.size(), histogram.g.size(), histogram.b.size()});
      for (qsizetype i = 0; i < n; ++i) bins.append(double(histogram.r[i] + histogram.g[i] + histogram.b[i]));
      break;
    }
    case bridge::CurveChannel::R:
      for (const qint64 v : histogram.r) bins.append(double(v));
      break;
    case bridge::CurveChannel::G:
      for (const qint64 v : histogram.g) bins.append(double(v));
      break;
    case bridge::CurveChannel::B:
      for (const qint64 v : histogram.b) bins.append(double(v));
      break;
  }
  if (bins.size() < 2) return {};
  const double largest = *std::max_element(bins.begin(), bins.end());
  // The floor of 1 avoids dividing by zero when every bin is empty.
  const double scale = largest > 1 ? largest : 1;
  const double w = plot.width(), h = plot.height();
  QPolygonF polygon;
  // The outline starts and ends on the baseline so that the area under it can be filled. Bins 0,
  // 50 and 100 in a 200 by 100 plot give (0, 100), (100, 50) and (200, 0) between the two baseline
  // corners.
  polygon << QPointF(0, h);
  for (qsizetype i = 0; i < bins.size(); ++i) {
    polygon << QPointF(w * double(i) / double(bins.size() - 1), h * (1 - bins[i] / scale));
  }
  polygon << QPointF(w, h);
  return polygon;
}

}  // namespace vornel::develop
