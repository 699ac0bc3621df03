/*
 * Turns badge enums into a symbol, tint and label, and paints such a look as a capsule. The
 * badgeLook overloads build a plain value that BadgeView keeps, so the widget doesn't know which
 * enum it came from. sizeHint and paintEvent work from the same font, paddings and gap; a change
 * to these in one has to be made in the other, or the label no longer fits the width asked for.
 */
#include "kit/views/badge_view.h"

#include "kit/views/chrome_materials.h"
#include "kit/views/symbol.h"
#include "kit/views/theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vornel::kit {

namespace {

constexpr double spacing = 4;

QColor presetTint(PresetCategory category) {
  switch (category) {
    case PresetCategory::Film: return Theme::systemOrange();
    case PresetCategory::Digital: return Theme::systemTeal();
    case PresetCategory::Bw: return Theme::textSecondary();
    case PresetCategory::None: return Theme::textTertiary();
  }
  // Reached only by a value outside the cases above. Without a default label, the compiler can
  // warn when a new enumerator has no tint.
  return Theme::textTertiary();
}

QColor formatTint(SourceFormat format) {
  switch (format) {
    case SourceFormat::Raw: return Theme::systemOrange();
    case SourceFormat::Jpeg: return Theme::systemBlue();
    case SourceFormat::Png: return Theme::systemTeal();
    case SourceFormat::Heic: return Theme::systemPurple();
    case SourceFormat::Webp: return Theme::systemGreen();
    case SourceFormat::Other: return Theme::textTertiary();
  }
  return Theme::textTertiary();
}

QColor editStateTint(EditState state) {
  switch (state) {
    case EditState::Unedited: return Theme::textDisabled();
    case EditState::Edited: return Theme::accent();
    case EditState::HasPreset: return Theme::systemPurple();
  }
  return Theme::textDisabled();
}

}  // namespace

BadgeLook badgeLook(PresetCategory category) {
  return {badgeSymbol(category), presetTint(category), badgeLabel(category)};
}

BadgeLook badgeLook(SourceFormat format) { return {badgeSymbol(format), formatTint(format), badgeLabel(format)}; }

BadgeLook badgeLook(EditState state) { return {badgeSymbol(state), editStateTint(state), badgeLabel(state)}; }

BadgeView::BadgeView(BadgeLook badge, bool showLabel, bool compact, QWidget *parent)
    : QWidget(parent), badge_(std::move(badge)), showLabel_(showLabel), compact_(compact) {
  setAccessibleName(badge_.label);
}

// The label sets both the accessible name and the width, so the name is renewed, the layout is
// told to ask for sizeHint again, and the pixels are redrawn.
void BadgeView::setBadge(BadgeLook badge) {
  badge_ = std::move(badge);
  setAccessibleName(badge_.label);
  updateGeometry();
  update();
}

void BadgeView::setShowLabel(bool showLabel) {
  showLabel_ = showLabel;
  updateGeometry();
  update();
}

void BadgeView::setCompact(bool compact) {
  compact_ = compact;
  updateGeometry();
  update();
}

const QFont &BadgeView::font() const { return compact_ ? Theme::microStrong() : Theme::footnoteStrong(); }

// Rounds up so that fractional text widths aren't cut. For example, a compact badge without a
// label, with a symbol of 10 and a text height of 12, asks for 10 + 5 * 2 = 20 by 12 + 2 * 2 = 16.
QSize BadgeView::sizeHint() const {
  const QFontMetricsF metrics(font());
  const double padX = compact_ ? 5 : 7;
  const double padY = compact_ ? 2 : 3;
  double width = symbolExtent(font());
  if (showLabel_) width += spacing + metrics.horizontalAdvance(badge_.label);
  return QSize(int(std::ceil(width + padX * 2)),
               int(std::ceil(std::max(metrics.height(), symbolExtent(font())) + padY * 2)));
}

void BadgeView::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bounds(rect());
  // Half the height as the radius turns both ends into semicircles.
  const double radius = bounds.height() / 2;
  QPainterPath capsule;
  capsule.addRoundedRect(bounds, radius, radius);
  painter.fillPath(capsule, withOpacity(badge_.tint, 0.16));
  strokeInsideBorder(painter, bounds, radius, withOpacity(badge_.tint, 0.35));

  const double padX = compact_ ? 5 : 7;
  // Just the sides are inset: symbol and text are centred vertically, so the vertical padding
  // counts only in sizeHint.
  const QRectF content = bounds.adjusted(padX, 0, -padX, 0);
  const double symbol = symbolExtent(font());
  paintSymbol(painter, QRectF(content.left(), content.center().y() - symbol / 2, symbol, symbol), badge_.systemImage,
              badge_.tint);
  if (showLabel_) {
    painter.setFont(font());
    painter.setPen(badge_.tint);
    painter.drawText(content.adjusted(symbol + spacing, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     badge_.label);
  }
}

}  // namespace vornel::kit
