/*
 * Draws a compact button whose symbol and text are centred as one group over a fill that follows
 * the hover animation. PressableButton hands the painter and rectangle to paintLabel, while
 * hoverChanged and changeEvent cause the repaints. sizeHint measures the same parts as paintLabel,
 * so both have to agree on padding and gap.
 */
#include "kit/views/bordered_button.h"

#include "kit/views/symbol.h"
#include "kit/views/theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vornel::kit {

namespace {
constexpr double buttonPadX = 7;
constexpr double buttonPadY = 3;
constexpr double symbolGap = 3;
}  // namespace

BorderedButton::BorderedButton(const QString &text, const QString &symbol, const QFont &font, QWidget *parent)
    : PressableButton(parent), symbol_(symbol), font_(font), tint_(Theme::textPrimary()), hover_(this, 0, [this] {
        // Each step of the hover animation repaints the button, as paintLabel reads the current
        // value.
        update();
      }) {
  setText(text);
  setAccessibleName(text);
  setFocusPolicy(Qt::NoFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void BorderedButton::setTint(const QColor &tint) {
  if (tint_ == tint) return;
  tint_ = tint;
  update();
}

// The height stays fixed; paintLabel centres the group in whatever width results.
void BorderedButton::fillWidth() { setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed); }

QSize BorderedButton::sizeHint() const {
  const QFontMetricsF metrics(font_);
  double width = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
  if (!symbol_.isEmpty()) width += symbolExtent(font_) + (text().isEmpty() ? 0 : symbolGap);
  const double height = std::max(metrics.height(), symbol_.isEmpty() ? 0.0 : symbolExtent(font_));
  return QSize(int(std::ceil(width + 2 * buttonPadX)), int(std::ceil(height + 2 * buttonPadY)));
}

void BorderedButton::paintLabel(QPainter &painter, const QRectF &rect) {
  if (!isEnabled()) painter.setOpacity(painter.opacity() * disabledOpacity);
  // Half a pixel inwards, the 1 px pen covers whole pixels at the edge instead of straddling it.
  const QRectF frame = rect.adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath shape;
  shape.addRoundedRect(frame, Theme::radiusSm, Theme::radiusSm);
  painter.fillPath(shape, mixColors(Theme::surfaceRaised(), Theme::surfaceActive(), hover_.value()));
  painter.setPen(QPen(withOpacity(Qt::white, Theme::hairlineOpacity), 1));
  painter.drawPath(shape);

  const QFontMetricsF metrics(font_);
  const double textWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
  const double extent = symbol_.isEmpty() ? 0 : symbolExtent(font_);
  const double gap = symbol_.isEmpty() || text().isEmpty() ? 0 : symbolGap;
  // With a symbol of 12, a gap of 3 and a text of 40 in a width of 100, the group starts at 50 -
  // 55 / 2 = 22.5 and the text at 37.5.
  double x = rect.center().x() - (extent + gap + textWidth) / 2;
  if (!symbol_.isEmpty()) {
    paintSymbol(painter, QRectF(x, rect.center().y() - extent / 2, extent, extent), symbol_, tint_);
    x += extent + gap;
  }
  if (!text().isEmpty()) {
    painter.setFont(font_);
    painter.setPen(tint_);
    // The extra pixel keeps rounding from clipping the last glyph.
    painter.drawText(QRectF(x, rect.top(), textWidth + 1, rect.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
  }
}

// A disabled button gets the target 0 even under the pointer.
void BorderedButton::hoverChanged() { hover_.animateTo(isHovering() && isEnabled() ? 1 : 0, Motion::press()); }

void BorderedButton::changeEvent(QEvent *event) {
  if (event->type() == QEvent::EnabledChange) update();
  PressableButton::changeEvent(event);
}

}  // namespace vornel::kit
