#pragma once

#include <cstdint>
#include <vector>

#include "core/edit_brush.h"
#include "gpu/texture.h"

namespace vornel {

// Where a brush's weight is above 0, in blocks of kColumns pixels of one row.
// A brush mask changes only the pixels it covers, so its own grade and its
// blend visit these blocks alone: a long stroke over a large photo then costs
// in proportion to the area it paints, not to the whole frame.
class ReachedBlocks {
 public:
  // A multiple of every SIMD width, so a block starts on a vector of the grade.
  static constexpr std::uint32_t kColumns = 64;

  // The blocks of an R32Float coverage plane that hold a weight above 0.
  explicit ReachedBlocks(const gpu::Texture &coverage);

  // Looks again at the blocks that meet `box`, after it was painted again.
  void refresh(const gpu::Texture &coverage, const edit::PixelBox &box);

  // Pixels [begin, end) of one row.
  struct Run {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
  };

  // The first run of reached pixels of row y at or after x (0 or the end of
  // an earlier run), whole blocks (the last cut at the plane's width); an
  // empty run at the width when no block is left.
  Run run_from(std::uint32_t y, std::uint32_t x) const;

 private:
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::uint32_t per_row_ = 0;
  std::vector<std::uint8_t> reached_;  // per_row_ flags for each row
};

}  // namespace vornel
