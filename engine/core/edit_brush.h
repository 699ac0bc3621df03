#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/edit_state.h"

namespace vornel::edit {

// The painted strokes as one weight in 0..1 per pixel, rows from the top.
// Dabs of one stroke combine by maximum; strokes composite in order, painting
// as c + a(1 − c) and erasing as c(1 − a).
std::vector<float> brush_coverage(const BrushMask &brush, std::uint32_t width, std::uint32_t height);

// The same written over `raster` (width × height weights), rows in parallel.
void brush_coverage_into(const BrushMask &brush, std::uint32_t width, std::uint32_t height, std::span<float> raster);

// The pixels [x0, x1) × [y0, y1).
struct PixelBox {
  std::uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const;
  bool operator==(const PixelBox &) const = default;
};

// Repaints the pixels of `box` alone, as a whole repaint would leave them.
void brush_coverage_into(const BrushMask &brush, std::uint32_t width, std::uint32_t height, std::span<float> raster,
                         const PixelBox &box);

// The pixels a raster painted with `painted` must repaint to hold `next`,
// when `next` only adds points to the last stroke or strokes after it (a
// stroke being painted); nothing when the whole raster must be repainted.
std::optional<PixelBox> brush_growth(const BrushMask &painted, const BrushMask &next, std::uint32_t width,
                                     std::uint32_t height);

}  // namespace vornel::edit
