#include "kit/views/elided_label.h"

#include <QPainter>

namespace vornel::kit {

ElidedLabel::ElidedLabel(const QFont &font, const QColor &color, QWidget *parent, Qt::TextElideMode elision)
    : QLabel(parent), elision_(elision) {
  setFont(font);
  QPalette shades = palette();
  shades.setColor(QPalette::WindowText, color);
  setPalette(shades);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QSize ElidedLabel::minimumSizeHint() const { return QSize(0, fontMetrics().height()); }

void ElidedLabel::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  const QString shown = fontMetrics().elidedText(text(), elision_, contentsRect().width());
  painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

}  // namespace vornel::kit
