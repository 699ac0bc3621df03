#pragma once

#include "photos/raw_value_table.h"

namespace vornel::library {

// The grid's sort key and direction; the raw texts are menu and toolbar
// labels. The comparators belong to the library store.
enum class GridSort { captureTime, rating, filename, sharpness };
enum class GridSortDirection { ascending, descending };

inline constexpr RawValueTable<GridSort, 4> gridSortTexts{{{{GridSort::captureTime, "Date"},
                                                            {GridSort::rating, "Rating"},
                                                            {GridSort::filename, "Name"},
                                                            {GridSort::sharpness, "Sharpness"}}}};

inline constexpr RawValueTable<GridSortDirection, 2> gridSortDirectionTexts{
    {{{GridSortDirection::ascending, "Ascending"}, {GridSortDirection::descending, "Descending"}}}};

inline QString systemImage(GridSortDirection direction) {
  return direction == GridSortDirection::ascending ? QStringLiteral("arrow.up") : QStringLiteral("arrow.down");
}

}  // namespace vornel::library
