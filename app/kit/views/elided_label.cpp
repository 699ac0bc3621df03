/*
 * Paints a label's text on one line, cut to the current width at each paint, so the stored string
 * is never shortened.
 */
#include "kit/views/elided_label.h"

#include <QPainter>

#include <algorithm>

namespace vornel::kit {

ElidedLabel::ElidedLabel(const QFont &font, const QColor &color, QWidget *parent, Qt::TextElideMode elision)
    : QLabel(parent), elision_(elision) {
  // Markup in the text is shown as typed, which matches paintEvent() drawing the raw string.
  setTextFormat(Qt::PlainText);
  setFont(font);
  QPalette shades = palette();
  shades.setColor(QPalette::WindowText, color);
  setPalette(shades);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void ElidedLabel::setFloor(Floor floor) {
  floor_ = floor;
  updateGeometry();
}

QSize ElidedLabel::minimumSizeHint() const {
  const int height = fontMetrics().height();
  if (floor_ == Floor::none) return QSize(0, height);
  // With a 10 px ellipsis this gives 40 px, but a text whose whole hint is 25 px gives 25.
  return QSize(std::min(fontMetrics().horizontalAdvance(QStringLiteral("…")) * 4, sizeHint().width()), height);
}

void ElidedLabel::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  const QString shown = fontMetrics().elidedText(text(), elision_, contentsRect().width());
  painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

}  // namespace vornel::kit
