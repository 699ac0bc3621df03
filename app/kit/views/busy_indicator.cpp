/*
 * Paints a faint ring with a brighter quarter arc over it, which a timer turns. Showing the widget
 * starts the timer and hiding it stops it, while angle_ keeps its value in between.
 */
#include "kit/views/busy_indicator.h"

#include "kit/views/theme.h"

#include <QPainter>

#include <algorithm>
#include <QTimerEvent>

namespace vornel::kit {

namespace {
constexpr int frameMs = 33;
// Integer division gives 11880 / 1000 = 11 degrees, so a turn takes about 33 frames, or 1.08 s.
constexpr int degreesPerFrame = 360 * frameMs / 1000;
}  // namespace

BusyIndicator::BusyIndicator(int diameter, QWidget *parent) : QWidget(parent) {
  setFixedSize(diameter, diameter);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BusyIndicator::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double pen = std::max(1.5, width() / 8.0);
  // The pen is centred on the ellipse, so half its width is taken off each side to keep the stroke
  // inside the widget.
  const QRectF ring = QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
  painter.setPen(QPen(withOpacity(Theme::textTertiary(), 0.3), pen));
  painter.drawEllipse(ring);
  painter.setPen(QPen(Theme::textSecondary(), pen, Qt::SolidLine, Qt::RoundCap));
  // Qt counts arcs in sixteenths of a degree, counter-clockwise.
  painter.drawArc(ring, -angle_ * 16, 90 * 16);
}

void BusyIndicator::showEvent(QShowEvent *) { timer_.start(frameMs, this); }

void BusyIndicator::hideEvent(QHideEvent *) { timer_.stop(); }

void BusyIndicator::timerEvent(QTimerEvent *event) {
  if (event->timerId() != timer_.timerId()) return;
  angle_ = (angle_ + degreesPerFrame) % 360;
  update();
}

}  // namespace vornel::kit
