// The filmstrip's rules: heights from the stored setting and the resize
// drag, tile widths from images, clicks, tile looks and the pill's texts.

#include "library/filmstrip_layout.h"
#include "library/unreadable_marks.h"

#include <gtest/gtest.h>

namespace vornel::library::filmstrip {
namespace {

// Stored heights are clamped to 56..120 when shown, and a row is its tile height plus 24, so 56
// gives 80 and 64 gives 88.
TEST(FilmstripHeights, StoredValuesAreShownClampedAndDragsMoveFromTheStoredOne) {
  EXPECT_EQ(tileHeight(30), 56);
  EXPECT_EQ(rowHeight(tileHeight(30)), 80);
  EXPECT_EQ(tileHeight(500), 120);
  EXPECT_EQ(rowHeight(64), 88);
  struct Case {
    double start, dy, stored;
  };
  // Dragging up (negative dy) grows the tile, and clamping comes after the move. The move starts
  // from the stored value, not the shown one: 30 dragged by -20 gives 50, clamped to 56, whereas
  // starting from the shown 56 would give 76.
  for (const Case c : {Case{64, -20, 84}, Case{64, 100, 56}, Case{30, -20, 56}, Case{30, -30, 60}, Case{500, 10, 120}})
    EXPECT_EQ(resizedHeight(c.start, c.dy), c.stored) << c.start << " by " << c.dy;
}

TEST(FilmstripTiles, WidthsFollowTheImageWithinTheirRange) {
  struct Case {
    std::optional<QSize> image;
    double width;
  };
  // Width is height times the image's aspect ratio, capped at 1.8 times the height: 128x32 would
  // be 256 wide at height 64 and becomes 115.2. Without an image size the tile is square.
  for (const Case &c : {Case{QSize(128, 96), 64 * 128.0 / 96}, Case{QSize(96, 128), 48}, Case{QSize(128, 32), 115.2},
                        Case{std::nullopt, 64}, Case{QSize(10, 1), 115.2}})
    EXPECT_DOUBLE_EQ(tileWidth(64, c.image), c.width);
}

TEST(FilmstripTiles, RowPlacesTilesAndCentresWithinItsEnds) {
  const RowLayout row = layoutRow({64, 100, 64, 64});
  // Each left edge is the previous one plus that tile's width and a gap of 8, after a margin of
  // 12: 12 + 64 + 8 = 84, then 84 + 100 + 8 = 192.
  EXPECT_EQ(row.lefts, (QList<double>{12, 84, 192, 264}));
  EXPECT_EQ(row.contentWidth, 12 + 64 + 8 + 100 + 8 + 64 + 8 + 64 + 12);
  EXPECT_EQ(centredOffset(row, 0, 200), 0);          // the start cannot scroll further
  EXPECT_EQ(centredOffset(row, 2, 200), 224 - 100);  // centre 224 in the middle
  // Tile 3 has its centre at 264 + 32 = 296, so centring asks for 196, but the 340 wide content
  // allows at most 140 in a view of 200.
  EXPECT_EQ(centredOffset(row, 3, 200), 340 - 200);  // the end stays at the end
  EXPECT_EQ(centredOffset(layoutRow({}), 0, 200), 0);
}

TEST(FilmstripClicks, CtrlAddsShiftExtendsTheRestOpen) {
  struct Case {
    Qt::KeyboardModifiers modifiers;
    GridSelectionMode mode;
    bool opens;
  };
  // Control is checked before Shift, so both together add. Alt and Meta count as a plain click.
  for (const Case &c : {Case{Qt::NoModifier, GridSelectionMode::replace, true},
                        Case{Qt::ControlModifier | Qt::ShiftModifier, GridSelectionMode::additive, false},
                        Case{Qt::ShiftModifier, GridSelectionMode::range, false},
                        Case{Qt::AltModifier, GridSelectionMode::replace, true},
                        Case{Qt::MetaModifier, GridSelectionMode::replace, true}}) {
    const Click click = clickFor(c.modifiers);
    EXPECT_EQ(click.mode, c.mode) << c.modifiers;
    EXPECT_EQ(click.opens, c.opens) << c.modifiers;
  }
}

TEST(FilmstripTiles, TheOpenPhotoOutranksTheSelection) {
  struct Case {
    bool active, selected, autoSync;
    BorderInk ink;
    double width;
    bool wash;
    double opacity;
  };
  // An active tile looks the same whether or not it is selected or synced. Auto sync changes only
  // a selected, inactive tile: with it a thicker border and a wash, without it a slightly faded
  // tile.
  for (const Case &c : {Case{true, true, false, BorderInk::White, 2.5, false, 1},
                        Case{true, false, true, BorderInk::White, 2.5, false, 1},
                        Case{false, true, true, BorderInk::Accent, 2.5, true, 1},
                        Case{false, true, false, BorderInk::Accent, 2, false, 0.92},
                        Case{false, false, true, BorderInk::Hairline, 1, false, 1}}) {
    const TileLook look = tileLook(c.active, c.selected, c.autoSync);
    EXPECT_EQ(look.border, c.ink);
    EXPECT_EQ(look.borderWidth, c.width);
    EXPECT_EQ(look.wash, c.wash);
    EXPECT_EQ(look.opacity, c.opacity);
  }
  EXPECT_EQ(tileTooltip("IMG_1.CR3", true, {}), "IMG_1.CR3 — drag to export");
  EXPECT_EQ(tileTooltip("IMG_1.CR3", false, {}), "IMG_1.CR3");
  // The note about unreadable marks goes on a line of its own below the file name.
  EXPECT_EQ(tileTooltip("IMG_1.CR3", false, unreadableMarksText()),
            "IMG_1.CR3\nIts ratings and flags can’t be read from its XMP");
  EXPECT_EQ(pillText(2), "2 selected");
  EXPECT_EQ(pillTooltip(2), "Sync the open photo's settings to the 2 selected photos");
}

}  // namespace
}  // namespace vornel::library::filmstrip
