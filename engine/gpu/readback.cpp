/*
 * Reads a half-float texture back as float RGB: the format and the staging size are checked first,
 * then bands of 16 rows are widened in parallel. Each row writes only its own slice of the result,
 * so the bands need no lock.
 */
#include "gpu/readback.h"

#include "gpu/half_rows.h"
#include "gpu/parallel.h"

namespace vornel::gpu {

namespace {
constexpr std::uint64_t kCopyRowAlignment = 256;
}

bool fits_readback(const Device &device, const Texture &texture) {
  // A row 100 texels wide in Rgba16Float has 800 bytes and counts as 1024. The 64-bit type keeps
  // the product from wrapping at 32 bits.
  const std::uint64_t padded_row =
      (std::uint64_t{texture.row_bytes()} + kCopyRowAlignment - 1) / kCopyRowAlignment * kCopyRowAlignment;
  return padded_row * texture.height() * texture.depth() <= device.max_buffer_size();
}

std::optional<RgbReadBack> read_rgba16f(const Device &device, const Texture &texture) {
  if (texture.format() != TextureFormat::Rgba16Float || !fits_readback(device, texture)) return std::nullopt;

  RgbReadBack image{std::vector<float>(std::size_t{texture.width()} * texture.height() * 3), texture.width(),
                    texture.height()};
  for_each_row_band(texture.height(), 16, [&](std::uint32_t begin, std::uint32_t end) {
    for (std::uint32_t y = begin; y < end; ++y) {
      rgba16f_to_rgb_f32(texture.row<HalfBits>(y), image.pixels.data() + std::size_t{y} * texture.width() * 3,
                         texture.width());
    }
  });
  return image;
}

}  // namespace vornel::gpu
