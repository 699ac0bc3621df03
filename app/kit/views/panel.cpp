/*
 * Paints a panel's rounded background with its edge, and the caption above its contents. Panel
 * turns its padding into contents margins, which a layout set on it respects, while the painting
 * covers the full rectangle.
 */
#include "kit/views/panel.h"

#include "kit/views/chrome_materials.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vornel::kit {

Panel::Panel(QWidget *parent, double padding, double radius) : QWidget(parent), radius_(radius) {
  // Widget margins are whole pixels, so a padding of 12.5 becomes 13.
  const int margin = int(std::lround(padding));
  setContentsMargins(margin, margin, margin, margin);
}

void Panel::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bounds(rect());
  QPainterPath shape;
  if (radius_ > 0)
    shape.addRoundedRect(bounds, radius_, radius_);
  else
    shape.addRect(bounds);
  painter.fillPath(shape, Theme::panel());
  strokeInsideBorder(painter, bounds, radius_, withOpacity(Qt::white, Theme::hairlineOpacity));
}

PanelHeader::PanelHeader(const QString &title, QWidget *parent) : QWidget(parent), title_(title) {
  // Assistive technology gets the title in its own case; only the painting is upper-case.
  setAccessibleName(title);
}

QFont PanelHeader::headerFont() {
  QFont font = Theme::footnote();
  font.setWeight(QFont::DemiBold);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
  return font;
}

// Measures the same font and upper-case text that paintEvent() draws, rounded up so that a
// fractional width is not cut off.
QSize PanelHeader::sizeHint() const {
  const QFontMetricsF metrics(headerFont());
  return QSize(int(std::ceil(metrics.horizontalAdvance(title_.toUpper()))), int(std::ceil(metrics.height())));
}

void PanelHeader::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setFont(headerFont());
  painter.setPen(Theme::textSecondary());
  painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title_.toUpper());
}

}  // namespace vornel::kit
