/*
 * Turns the pressed and released signals into one animated number that repaints the button, and
 * derives both the scale and the dimming of the label from it.
 */
#include "kit/views/pressable_button.h"

#include <QPainter>

namespace vornel::kit {

namespace {
constexpr double pressedOpacity = 0.9;
}

PressableButton::PressableButton(QWidget *parent, double pressedScale)
    : QAbstractButton(parent), pressedScale_(pressedScale), press_(this, 0, [this] { update(); }) {
  connect(this, &QAbstractButton::pressed, this, [this] { press_.animateTo(1, Motion::press()); });
  connect(this, &QAbstractButton::released, this, [this] { press_.animateTo(0, Motion::press()); });
}

void PressableButton::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double progress = press_.value();
  // Halfway through a press with a pressed scale of 0.97 this gives 0.985, and the opacity below
  // 0.95.
  const double scale = 1 + (pressedScale_ - 1) * progress;
  const QPointF centre = QRectF(rect()).center();
  // Scaling works about the painter's origin, so the centre is moved there and back; otherwise the
  // label would shrink towards the top left corner.
  painter.translate(centre);
  painter.scale(scale, scale);
  painter.translate(-centre);
  painter.setOpacity(1 + (pressedOpacity - 1) * progress);
  paintLabel(painter, QRectF(rect()));
}

void PressableButton::enterEvent(QEnterEvent *event) {
  hovering_ = true;
  hoverChanged();
  QAbstractButton::enterEvent(event);
}

void PressableButton::leaveEvent(QEvent *event) {
  hovering_ = false;
  hoverChanged();
  QAbstractButton::leaveEvent(event);
}

}  // namespace vornel::kit
