/*
 * Pure functions that turn sizes, key modifiers and flags into the filmstrip's measures, looks and
 * texts; they keep no state. `tileWidth` gives one tile's width, `layoutRow` places a list of
 * widths side by side, and `centredOffset` reads that row to scroll to one tile.
 */
#include "library/filmstrip_layout.h"

#include <algorithm>

namespace vornel::library::filmstrip {

double tileHeight(double storedHeight) { return std::clamp(storedHeight, minTileHeight, maxTileHeight); }

double rowHeight(double tileHeight) { return tileHeight + 2 * tileSpacing + 8; }

double resizedHeight(double startHeight, double dy) { return tileHeight(startHeight - dy); }

double tileWidth(double tileHeight, std::optional<QSize> imageSize) {
  if (!imageSize || imageSize->isEmpty()) return tileHeight;
  const double aspect = double(imageSize->width()) / std::max(1, imageSize->height());
  // A 3000 by 1000 image has aspect 3, so at height 100 its tile is 180 wide, not 300.
  return tileHeight * std::clamp(aspect, 0.6, 1.8);
}

RowLayout layoutRow(const QList<double> &tileWidths) {
  RowLayout row;
  row.lefts.reserve(tileWidths.size());
  row.widths = tileWidths;
  double x = sideInset;
  for (const double width : tileWidths) {
    row.lefts.append(x);
    x += width + tileSpacing;
  }
  // The loop leaves one spacing too many after the last tile. Widths 64 and 96 give lefts 12 and
  // 84; x ends at 188 and the whole width is 192.
  row.contentWidth = tileWidths.isEmpty() ? 0 : x - tileSpacing + sideInset;
  return row;
}

double centredOffset(const RowLayout &row, int index, double viewportWidth) {
  if (index < 0 || index >= row.lefts.size()) return 0;
  const double centre = row.lefts[index] + row.widths[index] / 2;
  // A row narrower than the viewport would make the upper bound negative, and std::clamp is
  // undefined when its bounds cross.
  return std::clamp(centre - viewportWidth / 2, 0.0, std::max(0.0, row.contentWidth - viewportWidth));
}

Click clickFor(Qt::KeyboardModifiers modifiers) {
  // Ctrl is tested first, so Ctrl+Shift adds.
  if (modifiers & Qt::ControlModifier) return {GridSelectionMode::additive, false};
  if (modifiers & Qt::ShiftModifier) return {GridSelectionMode::range, false};
  return {GridSelectionMode::replace, true};
}

TileLook tileLook(bool isActive, bool isSelected, bool autoSync) {
  const bool wash = isSelected && autoSync;
  const double opacity = isSelected && !isActive && !autoSync ? 0.92 : 1.0;
  if (isActive) return {BorderInk::White, 2.5, wash, opacity};
  if (isSelected) return {BorderInk::Accent, autoSync ? 2.5 : 2.0, wash, opacity};
  return {BorderInk::Hairline, 1.0, wash, opacity};
}

QString tileTooltip(const QString &filename, bool isActive, const QString &unreadableMarks) {
  const QString name = isActive ? filename + QStringLiteral(" — drag to export") : filename;
  return unreadableMarks.isEmpty() ? name : name + u'\n' + unreadableMarks;
}

QString pillText(int selectedCount) { return QString::number(selectedCount) + QStringLiteral(" selected"); }

QString pillTooltip(int selectedCount) {
  return QStringLiteral("Sync the open photo's settings to the ") + QString::number(selectedCount) +
         QStringLiteral(" selected photos");
}

}  // namespace vornel::library::filmstrip
