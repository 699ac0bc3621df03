#pragma once

#include <cstddef>
#include <cstdint>

#include "gpu/half.h"

namespace vornel::grade {

// Where the grade writes its Rgba16Float rows: a whole target, or a band of
// rows starting at `first_row` that a reader takes once (an export), so that
// no full-size graded plane is needed.
struct GradedRows {
  HalfBits *first = nullptr;
  std::uint32_t first_row = 0;
  std::uint32_t width = 0;

  HalfBits *row(std::uint32_t y) const { return first + std::size_t{y - first_row} * width * 4; }
};

}  // namespace vornel::grade
