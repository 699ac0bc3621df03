#pragma once

#include "photos/cull_flag.h"

#include <algorithm>

namespace vornel::library {

// The culling marks of one photo: a star rating and a pick or reject flag.
struct PhotoCullState {
  static constexpr int maxRating = 5;

  PhotoCullState() = default;
  // Ratings from other software can be anything (-1 means "rejected" to some);
  // the library only knows 0 to 5.
  PhotoCullState(qint64 rating, CullFlag flag)
      : rating(static_cast<int>(std::clamp<qint64>(rating, 0, maxRating))), flag(flag) {}

  int rating = 0;
  CullFlag flag = CullFlag::none;

  // The state of a photo that has none stored.
  bool isEmpty() const { return rating == 0 && flag == CullFlag::none; }

  friend bool operator==(const PhotoCullState &, const PhotoCullState &) = default;
};

}  // namespace vornel::library
