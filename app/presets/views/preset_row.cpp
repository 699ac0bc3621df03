/*
 * Paints one list line from the state its base class keeps: fill first, then focus ring, tick and
 * name, so that the later parts lie on top. The name gets what width the tick leaves and is elided
 * to it.
 */
#include "presets/views/preset_row.h"

#include "kit/views/focus_ring.h"
#include "kit/views/theme.h"
#include "kit/gui/symbol_icon.h"

#include <QPainter>

namespace vornel::presets {

using kit::Theme;

namespace {
constexpr int rowSidePadding = 8;
constexpr int tickGap = 6;
constexpr double activeWeight = 560;
constexpr double restingWeight = 440;
}  // namespace

PresetRow::PresetRow(const QString &name, bool isActive, const QString &tooltip, Actions actions, QWidget *parent)
    : PresetEntry(name, tooltip, std::move(actions), parent) {
  setActive(isActive);
  setFixedHeight(height);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAccessibleName(name);
}

void PresetRow::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect());
  if (isActive() || isHovering()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(isActive() ? Theme::surfaceActive() : Theme::surfaceRaised());
    painter.drawRoundedRect(box, Theme::radiusSm, Theme::radiusSm);
  }
  if (hasFocus()) kit::paintFocusRing(painter, box, Theme::radiusSm);
  // The right limit of the name. At a width of 200 it is 192; a 12 px tick then spans 180 to 192,
  // moving the limit to 174 and leaving the name 166.
  int right = width() - rowSidePadding;
  if (isActive()) {
    const int side = QFontMetrics(Theme::footnoteBold()).height();
    const QRect tick(right - side, (height - side) / 2, side, side);
    kit::symbolIcon(QStringLiteral("checkmark"), palette().color(QPalette::Highlight)).paint(&painter, tick);
    right = tick.left() - tickGap;
  }
  const QFont font = Theme::fraunces(12, isActive() ? activeWeight : restingWeight);
  painter.setFont(font);
  painter.setPen(isActive() ? Theme::textPrimary() : Theme::textSecondary());
  // A row narrower than its padding and tick would give a negative width, so it stops at 0. The
  // height here is the class constant, not QWidget::height().
  const QRect text(rowSidePadding, 0, std::max(0, right - rowSidePadding), height);
  painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(font).elidedText(name(), Qt::ElideRight, text.width()));
}

}  // namespace vornel::presets
