/*
 * Draws two kinds of chip: a rounded toggle whose look depends on an active flag, and a capsule
 * whose colours follow the pointer. Chip leaves press handling to PressableButton and draws in
 * paintLabel; QuickStartChip derives straight from QAbstractButton and handles its own painting,
 * hover and hit area. Both measure their text in the caption font and shorten it when the layout
 * gives them less than sizeHint asks for.
 */
#include "kit/views/chip.h"

#include "kit/views/chrome_materials.h"
#include "kit/views/symbol.h"
#include "kit/views/theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vornel::kit {

namespace {

constexpr double chipInsetX = 9;
constexpr double chipInsetY = 3;
constexpr double chipSpacing = 4;
constexpr double quickInsetX = 10;
constexpr double quickInsetY = 4;

}  // namespace

Chip::Chip(const QString &title, const QString &systemImage, bool active, QWidget *parent)
    : PressableButton(parent), systemImage_(systemImage), active_(active) {
  setText(title);
  setAccessibleName(title);
  setCursor(Qt::PointingHandCursor);
}

// Clicks don't come through here, so the look changes when the caller passes the new state. An
// equal value costs no repaint.
void Chip::setActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  update();
}

QSize Chip::sizeHint() const {
  const QFontMetricsF metrics(Theme::caption());
  double width = chipInsetX * 2 + metrics.horizontalAdvance(text());
  double height = metrics.height();
  if (!systemImage_.isEmpty()) {
    const double symbol = symbolExtent(Theme::footnoteMedium());
    width += symbol + chipSpacing;
    // The taller of text and symbol decides: a text of 14 and a symbol of 16 give 16 + 3 * 2 = 22.
    height = std::max(height, symbol);
  }
  return QSize(int(std::ceil(width)), int(std::ceil(height + chipInsetY * 2)));
}

void Chip::paintLabel(QPainter &painter, const QRectF &rect) {
  // An inactive chip has no fill of its own, so what lies behind it shows through inside the
  // border.
  if (active_) {
    QPainterPath shape;
    shape.addRoundedRect(rect, Theme::radiusSm, Theme::radiusSm);
    painter.fillPath(shape, Theme::accentSoft());
  }
  strokeInsideBorder(painter, rect, Theme::radiusSm, active_ ? Theme::accentLine() : Theme::track());

  const QColor foreground = active_ ? Theme::accent() : Theme::textSecondary();
  QRectF content = rect.adjusted(chipInsetX, chipInsetY, -chipInsetX, -chipInsetY);
  if (!systemImage_.isEmpty()) {
    const double symbol = symbolExtent(Theme::footnoteMedium());
    paintSymbol(painter, QRectF(content.left(), content.center().y() - symbol / 2, symbol, symbol), systemImage_,
                foreground);
    // What is left of the symbol and its gap is the width the text is elided to below.
    content.setLeft(content.left() + symbol + chipSpacing);
  }
  painter.setFont(Theme::caption());
  painter.setPen(foreground);
  const QString shown = QFontMetricsF(Theme::caption()).elidedText(text(), Qt::ElideRight, content.width());
  painter.drawText(content, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
}

QuickStartChip::QuickStartChip(const QString &title, QWidget *parent)
    : QAbstractButton(parent), hover_(this, 0, [this] { update(); }) {
  setText(title);
  setAccessibleName(title);
  setCursor(Qt::PointingHandCursor);
}

QSize QuickStartChip::sizeHint() const {
  const QFontMetricsF metrics(Theme::caption());
  return QSize(int(std::ceil(metrics.horizontalAdvance(text()) + quickInsetX * 2)),
               int(std::ceil(metrics.height() + quickInsetY * 2)));
}

void QuickStartChip::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bounds(rect());
  // Border and text blend by the same value, so they light up and fade together.
  const double t = hover_.value();
  strokeInsideBorder(painter, bounds, bounds.height() / 2, mixColors(Theme::track(), Theme::accentLine(), t));
  painter.setFont(Theme::caption());
  // The text is centred in the inset area, so spare width is shared between both sides, unlike in
  // Chip.
  painter.setPen(mixColors(Theme::textTertiary(), Theme::accent(), t));
  const QRectF content = bounds.adjusted(quickInsetX, quickInsetY, -quickInsetX, -quickInsetY);
  painter.drawText(content, Qt::AlignCenter | Qt::TextSingleLine,
                   QFontMetricsF(Theme::caption()).elidedText(text(), Qt::ElideRight, content.width()));
}

// Animates towards 1 and still calls the base class, so that the button's own enter handling isn't
// lost.
void QuickStartChip::enterEvent(QEnterEvent *event) {
  hover_.animateTo(1, Motion::press());
  QAbstractButton::enterEvent(event);
}

void QuickStartChip::leaveEvent(QEvent *event) {
  hover_.animateTo(0, Motion::press());
  QAbstractButton::leaveEvent(event);
}

// Limits presses to the painted capsule, so the corners of the widget's rectangle don't count.
// Half a pixel is added to test the pixel's centre: in a chip of 40 by 20, pixel (0, 0) becomes
// (0.5, 0.5), about 13.4 from the arc's centre (10, 10) and so outside the radius of 10.
bool QuickStartChip::hitButton(const QPoint &position) const {
  QPainterPath capsule;
  const QRectF bounds(rect());
  capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
  return capsule.contains(QPointF(position) + QPointF(0.5, 0.5));
}

}  // namespace vornel::kit
