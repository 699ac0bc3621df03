#pragma once

#include "document/curves.h"
#include "bridge/engine_replies.h"
#include "kit/binding.h"

#include <QPointF>
#include <QPolygonF>
#include <QSizeF>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace vornel::develop {

// What the tone-curve editor does with its points: grabbing and inserting on
// a press, moving, clicks and double clicks on release, arrow-key nudges,
// presets and reset, and the texts it shows. It writes only through the
// curves binding and calls `onChange` after every write; the widget paints
// and forwards events with their plot size and time.
class CurveEditorModel {
 public:
  using Clock = std::chrono::steady_clock;

  CurveEditorModel(kit::Binding<bridge::CurvesM> curves, kit::Binding<bridge::CurveChannel> channel,
                   std::function<void()> onChange);

  // One change of a drag that started at `start` (the press is the first).
  void dragChanged(QPointF start, QPointF location, QSizeF plot);
  void dragEnded(QPointF start, QPointF end, Clock::time_point now);
  // One arrow-key or accessibility step; Shift and Alt choose the step.
  void nudgeSelected(int dx, int dy, bool shift, bool alt);
  void reset();
  enum class Preset { LiftShadows, MatteFade, SCurve, CoolRgb };
  void applyPreset(Preset preset);
  // The channel changed, from either side: the selection goes.
  void channelChanged() { selectedIndex_.reset(); }

  std::optional<int> selectedIndex() const;
  std::optional<int> activeIndex() const;
  std::optional<bridge::CurvePointM> readoutPoint() const;
  // "IN 64 → OUT 191"; the placeholder while there is no point.
  QString readoutText() const;
  static const QString readoutPlaceholder;
  bool resetEnabled() const { return !curves_.get().isIdentity(); }
  QString accessibilityName() const;
  QString accessibilityValue() const;

  // The histogram's filled outline in a plot of that size; empty without
  // at least two bins for the channel.
  static QPolygonF histogramPolygon(const bridge::HistogramData &histogram, bridge::CurveChannel channel, QSizeF plot);

  static constexpr double grabRadius = 14;
  static constexpr double clickTravel = 3;
  static constexpr std::chrono::milliseconds doubleClickInterval{400};
  static constexpr double neighbourGap = 0.001;

 private:
  QList<bridge::CurvePointM> points() const;
  void writePoints(QList<bridge::CurvePointM> points);
  std::optional<int> validIndex(std::optional<int> index) const;
  static double clampedX(const QList<bridge::CurvePointM> &points, int index, double x);

  kit::Binding<bridge::CurvesM> curves_;
  kit::Binding<bridge::CurveChannel> channel_;
  std::function<void()> onChange_;
  std::optional<int> activeIndex_;
  bool createdThisDrag_ = false;
  std::optional<int> lastTapIndex_;
  std::optional<Clock::time_point> lastTapAt_;
  std::optional<int> selectedIndex_;
};

}  // namespace vornel::develop
