/*
 * Quantizes a float RGB image to opaque RGBA bytes, working on bands of rows.
 */
#include "ffi/rgba8.h"

#include "base/quantize.h"
#include "gpu/parallel.h"

namespace vornel::ffi {

void to_rgba8(const RgbF32Image &image, std::span<std::uint8_t> out) {
  gpu::for_each_row_band(image.height, [&](std::uint32_t begin, std::uint32_t end) {
    for (std::uint32_t y = begin; y < end; ++y) {
      const float *in = image.row(y);
      // Rows are packed and bands never share one, so no lock is needed; at width 100, row 2
      // starts at byte 800.
      std::uint8_t *row = out.data() + std::size_t{y} * image.width * 4;
      for (std::uint32_t x = 0; x < image.width; ++x) {
        row[4 * x] = quantize_u8(in[3 * x]);
        row[4 * x + 1] = quantize_u8(in[3 * x + 1]);
        row[4 * x + 2] = quantize_u8(in[3 * x + 2]);
        row[4 * x + 3] = 255;
      }
    }
  });
}

}  // namespace vornel::ffi
