/*
 * Keeps one flag for each block of 64 pixels in a row, set when some weight in the block is above
 * 0. The flags are computed from the coverage plane, for all of it at construction and for a
 * painted box later. Neighbouring set flags are then turned back into pixel ranges for a caller
 * that walks a row from run to run.
 */
#include "core/reached_blocks.h"

#include <algorithm>

#include "gpu/parallel.h"

namespace vornel {

ReachedBlocks::ReachedBlocks(const gpu::Texture &coverage)
    : width_(coverage.width()),
      height_(coverage.height()),
      per_row_((coverage.width() + kColumns - 1) / kColumns),
      reached_(std::size_t{per_row_} * coverage.height()) {
  refresh(coverage, {0, 0, coverage.width(), coverage.height()});
}

void ReachedBlocks::refresh(const gpu::Texture &coverage, const edit::PixelBox &box) {
  const std::uint32_t y0 = std::min(box.y0, height_), y1 = std::min(box.y1, height_);
  // The box is cut to the plane and widened to whole blocks. On a plane 200 wide, x from 70 to 130
  // gives first block 70 / 64 = 1 and end block (130 + 63) / 64 = 3, so blocks 1 and 2.
  const std::uint32_t first_block = std::min(box.x0, width_) / kColumns;
  const std::uint32_t end_block = (std::min(box.x1, width_) + kColumns - 1) / kColumns;
  if (y1 <= y0 || end_block <= first_block) return;
  gpu::for_each_row_band(y1 - y0, [&](std::uint32_t begin, std::uint32_t end) {
    for (std::uint32_t y = y0 + begin; y < y0 + end; ++y) {
      const float *weights = coverage.row<float>(y);
      std::uint8_t *blocks = reached_.data() + std::size_t{y} * per_row_;
      for (std::uint32_t block = first_block; block < end_block; ++block) {
        const std::uint32_t x_end = std::min((block + 1) * kColumns, width_);
        // The greatest weight of the block, without a branch per pixel.
        float greatest = 0;
        for (std::uint32_t x = block * kColumns; x < x_end; ++x) greatest = std::max(greatest, weights[x]);
        // Written for 0 as well, so a block whose paint is gone is cleared.
        blocks[block] = greatest > 0;
      }
    }
  });
}

ReachedBlocks::Run ReachedBlocks::run_from(std::uint32_t y, std::uint32_t x) const {
  const std::uint8_t *blocks = reached_.data() + std::size_t{y} * per_row_;
  // x is where a block starts, or the width, past the last (partial) block.
  std::uint32_t block = (x + kColumns - 1) / kColumns;
  while (block < per_row_ && !blocks[block]) ++block;
  const std::uint32_t first = block;
  while (block < per_row_ && blocks[block]) ++block;
  // On a plane 200 wide there are 4 blocks; a run over the last one ends at min(256, 200) = 200.
  return {std::min(first * kColumns, width_), std::min(block * kColumns, width_)};
}

}  // namespace vornel
