/*
 * Turns a crop's fractions into whole pixels: pixel_window sizes each side with cut_side, then
 * window_start places it so that it ends inside the photo.
 */
#include "base/crop_window.h"

#include <algorithm>
#include <cmath>

namespace vornel::crop {
namespace {

std::uint32_t window_start(float fraction, std::uint32_t extent, std::uint32_t side) {
  const auto start = static_cast<std::int64_t>(std::lround(fraction * static_cast<float>(side)));
  // Both edges can round up: at 0.5 and 0.5 of 5 pixels, start and extent are both 3, so start is
  // pulled back to 2.
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(start, 0, std::int64_t{side} - extent));
}

}  // namespace

std::uint32_t cut_side(float fraction, std::uint32_t side) {
  // Never more than the side: past 2^24 pixels a float rounds the side up.
  const auto kept = static_cast<std::uint32_t>(std::round(fraction * static_cast<float>(side)));
  return std::clamp<std::uint32_t>(kept, 1, std::max<std::uint32_t>(side, 1));
}

PixelWindow pixel_window(float x, float y, float w, float h, std::uint32_t width, std::uint32_t height) {
  // cut_side gives 1 even for a side of 0, which would put window_start's upper bound at -1, below
  // its lower one.
  if (width == 0 || height == 0) return {0, 0, width, height};
  const std::uint32_t across = cut_side(w, width), down = cut_side(h, height);
  return {window_start(x, across, width), window_start(y, down, height), across, down};
}

}  // namespace vornel::crop
