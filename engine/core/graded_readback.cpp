#include "core/graded_readback.h"

#include "gpu/half_rows.h"
#include "gpu/parallel.h"

namespace vornel {

void read_back_rgb(const gpu::Texture &graded, RgbF32Image &out) {
  read_back_rgb(graded, ImageWindow::whole(graded.width(), graded.height()), out);
}

void read_back_rgb(const gpu::Texture &graded, const ImageWindow &window, RgbF32Image &out) {
  reshape(out, window.width, window.height);
  gpu::for_each_row_band(window.height, 16, [&](std::uint32_t begin, std::uint32_t end) {
    for (std::uint32_t y = begin; y < end; ++y)
      gpu::rgba16f_to_rgb_f32(graded.row<HalfBits>(window.y + y) + std::size_t{window.x} * 4, out.row(y), window.width);
  });
}

void read_back_resized(const gpu::Texture &graded, ImageSize size, RgbF32Image &out) {
  // Rows stay four channels wide through the vertical pass, so that it runs
  // over whole contiguous rows; the horizontal pass drops alpha.
  const std::size_t halves = std::size_t{graded.width()} * 4;
  const ResizeRowReader rows = [&](std::uint32_t y, float weight, float *row, bool first) {
    gpu::weighted_halves_to_f32(graded.row<HalfBits>(y), weight, row, halves, first);
  };
  resize_rows_into(rows, 4, graded.width(), graded.height(), size, out);
}

}  // namespace vornel
