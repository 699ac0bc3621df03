#pragma once

// The whole pixels a straight crop cuts out of a photo. The engine cuts its
// picture with this rule, and the application places its tools and draws
// the crop frame with it, so that a click lands on the pixel the picture
// shows there: a library of its own (`vornel_crop_window`), plain C++, that
// both link. Fractions are single precision, as the engine reads a crop.

#include <cstdint>

namespace vornel::crop {

// A rectangle of whole pixels of the turned photo.
struct PixelWindow {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PixelWindow &) const = default;
};

// The pixels one side of a crop keeps: the nearest whole number of the
// fraction of `side`, at least one. A straightened or keystoned crop samples
// a picture of this size too.
std::uint32_t cut_side(float fraction, std::uint32_t side);

// The window a crop rectangle (fractions of the turned photo, already
// clamped) cuts from a turned photo of width × height: each leading edge on
// the pixel edge nearest it, the sides cut_side's, inside the photo.
PixelWindow pixel_window(float x, float y, float w, float h, std::uint32_t width, std::uint32_t height);

}  // namespace vornel::crop
