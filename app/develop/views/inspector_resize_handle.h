#pragma once

// The strip on the inspector's leading edge that resizes it: a thin capsule
// shows while the pointer is over it; dragging left widens. The width shown
// follows every step of the drag, and the release stores it once.

#include "kit/views/motion.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace vornel::develop {

class InspectorResizeHandle : public QWidget {
  Q_OBJECT

 public:
  static constexpr int stripWidth = 8;

  // `storedWidth` answers the stored inspector width when a drag starts.
  explicit InspectorResizeHandle(std::function<double()> storedWidth, QWidget *parent = nullptr);

  double capsuleOpacity() const { return capsule_.value(); }

 signals:
  // The width to show while dragging; none once the drag ended.
  void liveWidthChanged(std::optional<double> width);
  // The width to store, once per drag.
  void widthChosen(double width);

 protected:
  void paintEvent(QPaintEvent *event) override;
  void enterEvent(QEnterEvent *event) override;
  void leaveEvent(QEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

 private:
  void change(double globalX);

  std::function<double()> storedWidth_;
  kit::AnimatedNumber capsule_;
  std::optional<double> startX_;
  double start_ = 0;
  std::optional<double> live_;
};

}  // namespace vornel::develop
