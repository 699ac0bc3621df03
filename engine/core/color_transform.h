#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "core/color_error.h"
#include "core/color_profile.h"
#include "base/expected.h"

namespace vornel::color {

// How the float samples handed to a conversion are laid out, in the units
// Little CMS takes: grey and RGB in 0..1, CMYK as ink percentages 0..100.
enum class PixelLayout { Gray, Rgb, Cmyk };

// A conversion into packed RGB floats, built once (relative colorimetric,
// black-point compensation) and then run over any number of pixel runs from
// any thread.
class PixelTransform {
 public:
  static Expected<PixelTransform, ColorError> create(PixelLayout input, const IccBytes &source,
                                                     const IccBytes &destination);

  std::size_t input_channels() const { return input_channels_; }
  // Converts `pixels` pixels (at most 2^32 − 1) from `input` into `rgb`.
  void apply(const float *input, float *rgb, std::size_t pixels) const;

 private:
  PixelTransform(std::shared_ptr<void> handle, std::size_t input_channels)
      : handle_(std::move(handle)), input_channels_(input_channels) {}

  std::shared_ptr<void> handle_;
  std::size_t input_channels_ = 3;
};

// Converts packed RGB floats (three per pixel) between two profiles with the
// relative colorimetric intent and black-point compensation. Values are neither
// clamped before nor after. Identical profile bytes answer a copy without
// opening either profile.
Expected<std::vector<float>, ColorError> transform_rgb_f32(std::span<const float> rgb, const ColorProfile &source,
                                                           const ColorProfile &destination);

Expected<std::vector<float>, ColorError> transform_rgb_f32_to_srgb(std::span<const float> rgb,
                                                                   const ColorProfile &source);

Expected<std::vector<float>, ColorError> transform_srgb_to_profile_rgb_f32(std::span<const float> rgb,
                                                                           const ColorProfile &destination);

// Converts grey, RGB or CMYK samples in the source profile's own colour space
// into packed sRGB floats: the way into sRGB for files whose profile is not RGB.
Expected<std::vector<float>, ColorError> transform_to_srgb_rgb_f32(std::span<const float> samples, PixelLayout layout,
                                                                   const ColorProfile &source);

}  // namespace vornel::color
