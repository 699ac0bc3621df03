#pragma once

#include "photos/photo_cull_state.h"

#include <optional>

namespace vornel::library {

// What one mark given by the user changes of a photo's marks: its rating,
// its flag, or both. The rest is left as the file holds it when the change
// is written, so that marks given through two names of one file (hard
// links) each change only what they mark, whichever lands first.
struct CullChange {
  CullChange() = default;
  // Ratings clamp as a state's do.
  CullChange(std::optional<int> rating, std::optional<CullFlag> flag)
      : rating(rating ? std::optional<int>(PhotoCullState(*rating, CullFlag::none).rating) : std::nullopt),
        flag(flag) {}
  // Both marks as `state` holds them: what Save Metadata to File writes.
  CullChange(const PhotoCullState &state) : rating(state.rating), flag(state.flag) {}

  std::optional<int> rating;
  std::optional<CullFlag> flag;

  bool isEmpty() const { return !rating && !flag; }
  PhotoCullState appliedTo(const PhotoCullState &held) const {
    return PhotoCullState(rating.value_or(held.rating), flag.value_or(held.flag));
  }

  friend bool operator==(const CullChange &, const CullChange &) = default;
};

}  // namespace vornel::library
