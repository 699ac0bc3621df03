#pragma once

#include "develop/wheel_drag.h"
#include "kit/binding.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace vornel::develop {

// One grading wheel: hue around the disc, amount out from the neutral
// centre, a puck at the bound values. Drags move the puck relative to where
// it was; a double click resets; the arrows step hue and amount while it
// has focus. It keeps no value: it reads and writes through its bindings.
class ColorWheelCanvas : public QWidget {
  Q_OBJECT

 public:
  enum class AdjustAxis { Hue, Saturation };
  enum class Direction { Up, Down, Left, Right };

  ColorWheelCanvas(const QString &label, kit::ValueBinding hue, kit::ValueBinding sat, std::function<void()> onReset,
                   QWidget *parent = nullptr);

  const QString &label() const { return label_; }
  double hue() const { return hue_.get(); }
  double sat() const { return sat_.get(); }
  // The disc's diameter: the widget less the focus ring's room.
  double diameter() const;
  AdjustAxis adjustAxis() const { return adjustAxis_; }
  void setAdjustAxis(AdjustAxis axis) { adjustAxis_ = axis; }
  void reset();

  // One keyboard or accessibility step; Shift steps ten units, Alt a tenth.
  void nudge(Direction direction, Qt::KeyboardModifiers modifiers);
  QString accessibilityName() const;
  QString accessibilityValue() const;

  static constexpr int maxDiameter = 96;
  // The focus ring sits this far outside the disc.
  static constexpr double ringOutset = 3;

  // The largest wheel with its ring's room.
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return width; }

 signals:
  // When a pointer drag of the puck begins and ends.
  void draggingChanged(bool dragging);

 protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  bool event(QEvent *event) override;

 private:
  void dragTo(QPointF position);
  void endDrag();
  void write(WheelDrag::Value value);

  QString label_;
  kit::ValueBinding hue_;
  kit::ValueBinding sat_;
  std::function<void()> onReset_;
  AdjustAxis adjustAxis_ = AdjustAxis::Hue;
  WheelDrag drag_;
  std::optional<QPointF> pressedAt_;
};

}  // namespace vornel::develop
