#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/export_image.h"

namespace vornel {

struct ImageSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const ImageSize &) const = default;
};

// The size resize_to_long_edge produces: scaled in double precision, each side
// rounded half away from zero and at least 1; the same size when nothing
// shrinks.
ImageSize long_edge_size(std::uint32_t width, std::uint32_t height, std::uint32_t long_edge);

// Shrinks the image so that its longer side is long_edge, with a separable
// Lanczos-3 filter (vertical pass first) and the result clamped to 0..1.
// Never enlarges: a long edge of 0, or one not below the longer side, answers an
// unchanged copy.
RgbF32Image resize_to_long_edge(const RgbF32Image &image, std::uint32_t long_edge);

// Where resize_rows_into reads its input, one filter tap at a time: stores
// weight × input row y (the pass's channels per pixel, R, G, B first) into
// `out` when `first`, else adds it. Called from several threads at once.
using ResizeRowReader = std::function<void(std::uint32_t y, float weight, float *out, bool first)>;

// The resize of resize_to_long_edge to `size` (smaller than width × height)
// for input read row by row, without the input ever being whole in memory.
// `channels` (3, or 4 when the rows carry a fourth that is dropped) is what
// the reader writes per pixel; `out` keeps its storage from call to call.
void resize_rows_into(const ResizeRowReader &rows, std::size_t channels, std::uint32_t width, std::uint32_t height,
                      ImageSize size, RgbF32Image &out);

// What a ResizeRowReader does with one input row of `floats` floats: stores
// or adds weight × row into `out`.
void weigh_row(const float *row, float weight, float *out, std::size_t floats, bool first);

// resize_to_long_edge to `size` into `out`, which keeps its storage from call to call.
void resize_into(const RgbF32Image &image, ImageSize size, RgbF32Image &out);

// Sets the image's size, keeping its storage when it is large enough; the
// pixels are whatever the storage held.
void reshape(RgbF32Image &image, std::uint32_t width, std::uint32_t height);

}  // namespace vornel
