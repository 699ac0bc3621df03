#pragma once

#include "develop/wheel_drag.h"
#include "kit/binding.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace vornel::develop {

// A grading wheel's luminance strip: black to white, a thumb at the bound
// value (−1…1). Drags move it relative to where it was; a double click
// resets; the arrows step it while it has focus.
class LumStripView : public QWidget {
  Q_OBJECT

 public:
  LumStripView(const QString &label, kit::ValueBinding lum, std::function<void()> onReset, QWidget *parent = nullptr);

  const QString &label() const { return label_; }
  double lum() const { return lum_.get(); }
  void reset();
  // +1 or −1 steps of 0.01; Shift steps 0.1, Alt 0.001.
  void nudge(int direction, Qt::KeyboardModifiers modifiers);
  QString accessibilityName() const { return label_ + QStringLiteral(" luminance"); }
  QString accessibilityValue() const;

  static constexpr int stripHeight = 10;
  // The focus ring's room on every side.
  static constexpr int ringOutset = 3;

  QSize sizeHint() const override { return {96, stripHeight + 2 * ringOutset}; }

 signals:
  // When a pointer drag of the thumb begins and ends.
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
  QRectF stripRect() const;
  void endDrag();
  void write(double value);

  QString label_;
  kit::ValueBinding lum_;
  std::function<void()> onReset_;
  StripDrag drag_;
  std::optional<QPointF> pressedAt_;
};

}  // namespace vornel::develop
