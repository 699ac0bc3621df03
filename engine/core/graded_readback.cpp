#include "core/graded_readback.h"

#include <tbb/enumerable_thread_specific.h>

#include <algorithm>
#include <vector>

#include "core/crop.h"
#include "gpu/half_rows.h"
#include "gpu/parallel.h"

namespace vornel {

namespace {

// The rows of a crop one worker made last: the filter's next output rows
// read most of them again.
class KeptCropRows {
 public:
  const float *row(const gpu::Texture &graded, const crop::CropState &crop, std::uint32_t width, std::uint32_t y) {
    const std::size_t floats = std::size_t{width} * 3;
    if (rows_.empty()) {
      rows_.assign(kKept, -1);
      pixels_.resize(kKept * floats);
    }
    float *pixels = pixels_.data() + (y % kKept) * floats;
    if (rows_[y % kKept] != y) {
      crop::apply_crop_to_plane(graded, crop, ImageWindow{0, y, width, 1}, cut_);
      std::copy(cut_.row(0), cut_.row(0) + floats, pixels);
      rows_[y % kKept] = y;
    }
    return pixels;
  }

 private:
  // More than the rows one output row reads at the reductions read back.
  static constexpr std::size_t kKept = 64;
  std::vector<float> pixels_;
  std::vector<std::int64_t> rows_;
  RgbF32Image cut_;
};

}  // namespace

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
  read_back_resized(graded, ImageWindow::whole(graded.width(), graded.height()), size, out);
}

void read_back_resized(const gpu::Texture &graded, const ImageWindow &window, ImageSize size, RgbF32Image &out) {
  // Rows stay four channels wide through the vertical pass, so that it runs
  // over whole contiguous rows; the horizontal pass drops alpha.
  const std::size_t halves = std::size_t{window.width} * 4;
  const ResizeRowReader rows = [&](std::uint32_t y, float weight, float *row, bool first) {
    gpu::weighted_halves_to_f32(graded.row<HalfBits>(window.y + y) + std::size_t{window.x} * 4, weight, row, halves,
                                first);
  };
  resize_rows_into(rows, 4, window.width, window.height, size, out);
}

void read_back_cropped_resized(const gpu::Texture &graded, const crop::CropState &crop, ImageSize size,
                               RgbF32Image &out) {
  // A crop that only cuts reads its window's rows as they are.
  if (const std::optional<ImageWindow> window = crop::cut_window(graded, crop))
    return read_back_resized(graded, *window, size, out);
  // Any other is made row by row as the filter asks for it.
  const ImageSize full = crop::output_size(graded, crop);
  tbb::enumerable_thread_specific<KeptCropRows> kept;
  const ResizeRowReader rows = [&](std::uint32_t y, float weight, float *row, bool first) {
    weigh_row(kept.local().row(graded, crop, full.width, y), weight, row, std::size_t{full.width} * 3, first);
  };
  resize_rows_into(rows, 3, full.width, full.height, size, out);
}

}  // namespace vornel
