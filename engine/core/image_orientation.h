#pragma once

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/image_exif.h"

namespace vornel {

inline bool orientation_swaps_sides(Orientation orientation) { return static_cast<std::uint8_t>(orientation) >= 5; }

// Turns and mirrors a packed image of `Channels` samples per pixel into the
// given orientation's upright form. Every orientation is a walk through the
// source with a fixed start and fixed steps per output column and row, so the
// copy is one strided loop per output row.
template <std::size_t Channels, class Samples>
Samples reorient(const Samples &source, std::uint32_t width, std::uint32_t height, Orientation orientation) {
  const std::int64_t w = width;
  const std::int64_t h = height;
  std::int64_t origin = 0, step_x = 1, step_y = w;  // in source pixels
  switch (orientation) {
    case Orientation::Upright: break;
    case Orientation::MirrorHorizontal: origin = w - 1, step_x = -1, step_y = w; break;
    case Orientation::Rotate180: origin = h * w - 1, step_x = -1, step_y = -w; break;
    case Orientation::MirrorVertical: origin = (h - 1) * w, step_x = 1, step_y = -w; break;
    case Orientation::Transpose: origin = 0, step_x = w, step_y = 1; break;
    case Orientation::Rotate90: origin = (h - 1) * w, step_x = -w, step_y = 1; break;
    case Orientation::Transverse: origin = (h - 1) * w + w - 1, step_x = -w, step_y = -1; break;
    case Orientation::Rotate270: origin = w - 1, step_x = w, step_y = -1; break;
  }
  const bool swapped = orientation_swaps_sides(orientation);
  const std::int64_t out_width = swapped ? h : w;
  const std::int64_t out_height = swapped ? w : h;
  Samples out(source.size());
  if (width == 0 || height == 0) return out;
  tbb::parallel_for(tbb::blocked_range<std::int64_t>(0, out_height), [&](const tbb::blocked_range<std::int64_t> &rows) {
    for (std::int64_t y = rows.begin(); y < rows.end(); ++y) {
      const std::int64_t row_start = origin + y * step_y;
      auto *to = out.data() + y * out_width * std::int64_t{Channels};
      for (std::int64_t x = 0; x < out_width; ++x, to += Channels)
        std::copy_n(source.data() + (row_start + x * step_x) * std::int64_t{Channels}, Channels, to);
    }
  });
  return out;
}

}  // namespace vornel
