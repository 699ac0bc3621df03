#pragma once

// The Develop filmstrip's rules, apart from its widget: the tile height the
// stored setting gives, the resize drag, each tile's width from its image,
// what a click does, the look of a tile and the selection pill's texts.

#include "library/grid_selection_mode.h"

#include <QList>
#include <QSize>
#include <QString>

#include <optional>

namespace vornel::library {

namespace filmstrip {

inline constexpr double defaultHeight = 64;
inline constexpr double minTileHeight = 56;
inline constexpr double maxTileHeight = 120;
inline constexpr double tileSpacing = 8;     // between tiles, and above and below them
inline constexpr double sideInset = 12;      // left and right of the first and last tile
inline constexpr double handleHeight = 8;    // the resize band on top
inline constexpr int thumbnailPixels = 128;  // the file thumbnails the tiles ask for

// A stored height outside the range is shown clamped and stays stored.
double tileHeight(double storedHeight);
// The scrolling row under the band: the tiles, their insets and 8 more.
double rowHeight(double tileHeight);
// A drag moved `dy` down from where it began at `startHeight` (as stored).
double resizedHeight(double startHeight, double dy);
// Wider images make wider tiles, within 0.6 to 1.8 of the height; square
// while no image has come.
double tileWidth(double tileHeight, std::optional<QSize> imageSize);

// The x of each tile's left edge and the row's whole width.
struct RowLayout {
  QList<double> lefts;
  QList<double> widths;
  double contentWidth = 0;
};
RowLayout layoutRow(const QList<double> &tileWidths);
// The scroll offset that centres tile `index` in a viewport `viewportWidth`
// wide, kept within the row.
double centredOffset(const RowLayout &row, int index, double viewportWidth);

// A primary click: Ctrl adds, Shift extends, else the photo is selected and
// opened. Alt and Meta change nothing.
struct Click {
  GridSelectionMode mode;
  bool opens;
};
Click clickFor(Qt::KeyboardModifiers modifiers);

// The border and opacity of a tile, by the first rule that applies.
enum class BorderInk { White, Accent, Hairline };
struct TileLook {
  BorderInk border;
  double borderWidth;
  bool wash;
  double opacity;
};
TileLook tileLook(bool isActive, bool isSelected, bool autoSync);

// The file's name, and on a line of its own why the tile shows a warning
// sign (`unreadableMarks`) when its marks are not shown.
QString tileTooltip(const QString &filename, bool isActive, const QString &unreadableMarks);
QString pillText(int selectedCount);
QString pillTooltip(int selectedCount);

}  // namespace filmstrip

}  // namespace vornel::library
