#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "gpu/texture.h"

namespace vornel::finish {

inline constexpr std::size_t kMaxSpots = 32;

// One spot in pixels, as the kernel reads it.
struct PixelSpot {
  float dest_x, dest_y, source_x, source_y, radius, inner;
  bool hard;
  std::int64_t first_row, last_row;
};

// The finish pass's uniforms as the kernel reads them.
struct FinishSetup {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::size_t spot_count = 0;
  std::array<PixelSpot, kMaxSpots> spots{};
  bool curve = false;
  bool lut = false;
  std::uint32_t lut_size = 2;
  float lut_amount = 0;
};

// Finishes rows [begin, end) of `target` from `input` (both Rgba16Float of
// the setup's size): spot heals read from the unhealed input, then the
// point-curve table (256 RGBA8 texels), then the creative LUT (N³ RGBA8
// texels, point (r, g, b) at g·N² + b·N + r) mixed in by its amount. Alpha
// is copied bit for bit.
void finish_rows(const FinishSetup &setup, const gpu::Texture &input, const std::uint8_t *curve,
                 const std::uint8_t *lut, gpu::Texture &target, std::uint32_t begin, std::uint32_t end);

}  // namespace vornel::finish
