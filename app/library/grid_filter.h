#pragma once

#include "photos/photo_cull_state.h"
#include "photos/raw_value_table.h"

namespace vornel::library {

// Which photos the grid shows, by their cull state. The raw texts are the
// labels of the View menu and the grid toolbar.
enum class GridFilter { all, picks, rejects, unflagged, rated };

inline constexpr RawValueTable<GridFilter, 5> gridFilterTexts{{{{GridFilter::all, "All"},
                                                                {GridFilter::picks, "Picks"},
                                                                {GridFilter::rejects, "Rejects"},
                                                                {GridFilter::unflagged, "Unflagged"},
                                                                {GridFilter::rated, "Rated"}}}};

inline bool admits(GridFilter filter, const PhotoCullState &state) {
  switch (filter) {
    case GridFilter::all: return true;
    case GridFilter::picks: return state.flag == CullFlag::pick;
    case GridFilter::rejects: return state.flag == CullFlag::reject;
    case GridFilter::unflagged: return state.flag == CullFlag::none;
    case GridFilter::rated: return state.rating >= 1;
  }
  return true;
}

}  // namespace vornel::library
