/*
 * Paints one centred line of text and rolls between its old and new wording. setText moves the
 * shown text into from_, stores the new one and restarts roll_ from 0; each step of roll_
 * repaints, and paintEvent places the glyphs of both texts for the current value. The size hint
 * follows the new text alone.
 */
#include "develop/views/rolling_readout.h"

#include "develop/rolling_text.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace vornel::develop {

RollingReadout::RollingReadout(QWidget *parent) : QWidget(parent), roll_(this, 1, [this] { update(); }) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void RollingReadout::setText(const QString &text) {
  if (text == text_) return;
  from_ = text_;
  text_ = text;
  updateGeometry();
  // What appears with the panel is there already; only changes roll.
  roll_.animateTo(0, std::nullopt);
  // The jump to 0 has to come first: a finished roll rests at 1, and going from 1 to 1 would show
  // no movement.
  roll_.animateTo(1, isVisible() ? kit::Motion::press() : std::nullopt);
}

QSize RollingReadout::sizeHint() const {
  const QFontMetricsF metrics(font());
  return QSize(int(std::ceil(metrics.horizontalAdvance(text_))), int(std::ceil(metrics.height())));
}

void RollingReadout::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setFont(font());
  const QFontMetricsF metrics(font());
  const double line = metrics.height();
  const double baseline = (height() - line) / 2 + metrics.ascent();
  const QColor colour = palette().color(QPalette::WindowText);
  // Each text centred on its own, as a label would show it.
  const auto left = [&](const QString &text) { return (width() - metrics.horizontalAdvance(text)) / 2; };
  const double fromLeft = left(from_);
  const double toLeft = left(text_);
  for (const RollingGlyph &glyph : rollingGlyphs(from_, text_, roll_.value())) {
    const QString &text = glyph.incoming ? text_ : from_;
    const double x = (glyph.incoming ? toLeft : fromLeft) + metrics.horizontalAdvance(text.left(glyph.column));
    painter.setOpacity(glyph.opacity);
    painter.setPen(colour);
    // The drop counts in line heights: with a line of 20, a drop of -0.5 draws the glyph 10 above
    // the baseline.
    painter.drawText(QPointF(x, baseline + glyph.drop * line), QString(glyph.character));
  }
}

}  // namespace vornel::develop
