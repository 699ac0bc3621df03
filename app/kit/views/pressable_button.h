#pragma once

#include "kit/views/motion.h"

#include <QAbstractButton>

namespace vornel::kit {

// A button that adds only a press response to whatever it draws: while held
// it shrinks about its centre to `pressedScale` and dims to 90 %. Subclasses
// draw their label in paintLabel; hover follows the pointer.
class PressableButton : public QAbstractButton {
  Q_OBJECT

 public:
  explicit PressableButton(QWidget *parent = nullptr, double pressedScale = 0.97);

  double pressedScale() const { return pressedScale_; }
  bool isHovering() const { return hovering_; }

 protected:
  // Draws the label into `rect` (the whole button), unscaled; the press
  // transform is already on the painter.
  virtual void paintLabel(QPainter &painter, const QRectF &rect) = 0;
  // Called when the pointer enters or leaves.
  virtual void hoverChanged() {}

  void paintEvent(QPaintEvent *event) override;
  void enterEvent(QEnterEvent *event) override;
  void leaveEvent(QEvent *event) override;

 private:
  double pressedScale_;
  bool hovering_ = false;
  AnimatedNumber press_;  // 0 at rest, 1 fully pressed
};

}  // namespace vornel::kit
