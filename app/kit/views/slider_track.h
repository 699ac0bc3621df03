#pragma once

#include "kit/binding.h"
#include "kit/slider_math.h"
#include "kit/views/motion.h"

#include <QGradientStops>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

namespace vornel::kit {

// What a track draws and how it maps positions to values.
struct TrackSettings {
  ValueRange range{};
  double step = 0;
  double origin = 0;  // the default value: where the fill starts
  std::optional<QGradientStops> tint{};
  std::optional<SliderCurve> curve{};
  QList<double> detents{};
};

// The slider's track: a bar with a fill from the origin to a thumb. A click
// jumps there, a drag follows the pointer (Shift: fine, from where it went
// down, without detents); with focus it takes the arrow keys.
class SliderTrack : public QWidget {
  Q_OBJECT

 public:
  SliderTrack(ValueBinding value, TrackSettings settings, QWidget *parent = nullptr);

  void setSettings(TrackSettings settings);
  const TrackSettings &settings() const { return settings_; }
  double value() const { return value_.get(); }
  // Between a press on the track and its release.
  bool isDragging() const { return dragging_; }

  // One keyboard or accessibility step in `direction` (+1 or −1).
  void nudge(int direction, Qt::KeyboardModifiers modifiers);

  // Pixel geometry, in widget coordinates: the thumb's centre for a fraction.
  double xForFraction(double fraction) const;
  QRectF barRect() const;

  static constexpr double thumbDiameter = 10;
  static constexpr double barHeight = 3;
  static constexpr double ringOutset = 3;  // the focus ring lies this far outside the bar area

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void draggingChanged(bool dragging);
  // The value was written by this track (drag, click or nudge).
  void edited();

 protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  bool event(QEvent *event) override;
  void enterEvent(QEnterEvent *event) override;
  void leaveEvent(QEvent *event) override;

 private:
  struct FineAnchor {
    double value;
    double x;
  };
  double usableWidth() const;
  void follow(double x, Qt::KeyboardModifiers modifiers);

  ValueBinding value_;
  TrackSettings settings_;
  std::optional<FineAnchor> fineAnchor_;
  bool dragging_ = false;
  AnimatedNumber hover_;
};

}  // namespace vornel::kit
