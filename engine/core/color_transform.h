#pragma once

#include <span>
#include <vector>

#include "core/color_error.h"
#include "core/color_profile.h"
#include "core/expected.h"

namespace vornel::color {

// How the float samples handed to a conversion are laid out, in the units
// Little CMS takes: grey and RGB in 0..1, CMYK as ink percentages 0..100.
enum class PixelLayout { Gray, Rgb, Cmyk };

// Converts packed RGB floats (three per pixel) between two profiles with the
// relative colorimetric intent and black-point compensation. Values are neither
// clamped before nor after. Identical profile bytes answer a copy without
// opening either profile.
Expected<std::vector<float>, ColorError> transform_rgb_f32(std::span<const float> rgb,
                                                           const ColorProfile& source,
                                                           const ColorProfile& destination);

Expected<std::vector<float>, ColorError> transform_rgb_f32_to_srgb(std::span<const float> rgb,
                                                                   const ColorProfile& source);

Expected<std::vector<float>, ColorError> transform_srgb_to_profile_rgb_f32(
    std::span<const float> rgb, const ColorProfile& destination);

// Converts grey, RGB or CMYK samples in the source profile's own colour space
// into packed sRGB floats: the way into sRGB for files whose profile is not RGB.
Expected<std::vector<float>, ColorError> transform_to_srgb_rgb_f32(std::span<const float> samples,
                                                                   PixelLayout layout,
                                                                   const ColorProfile& source);

}  // namespace vornel::color
