/*
 * A timer advances an angle and asks for a repaint, and the painting depends on that angle alone.
 */
#include "library/views/busy_spinner.h"

#include "kit/views/theme.h"

#include <QPainter>

namespace vornel::library {

BusySpinner::BusySpinner(QWidget *parent) : QWidget(parent) {
  setAccessibleName(QStringLiteral("Loading…"));
  setFixedSize(sizeHint());
  tick_.setInterval(16);
  connect(&tick_, &QTimer::timeout, this, [this] {
    // Sixty steps of 6 degrees make one turn, about 0.96 s at 16 ms a step.
    angle_ = (angle_ + 6) % 360;
    update();
  });
}

void BusySpinner::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Half of the 3 px pen falls outside the ring's outline, so the inset keeps the stroke inside
  // the widget.
  const QRectF ring = QRectF(rect()).adjusted(3, 3, -3, -3);
  QPen track(kit::Theme::track(), 3);
  painter.setPen(track);
  painter.drawEllipse(ring);
  QPen arc(kit::Theme::textSecondary(), 3, Qt::SolidLine, Qt::RoundCap);
  painter.setPen(arc);
  // Qt counts sixteenths of a degree, anticlockwise.
  painter.drawArc(ring, -angle_ * 16, 100 * 16);
}

void BusySpinner::showEvent(QShowEvent *) { tick_.start(); }

void BusySpinner::hideEvent(QHideEvent *) { tick_.stop(); }

}  // namespace vornel::library
