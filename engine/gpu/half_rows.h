#pragma once

#include <cstddef>

#include "gpu/half.h"

namespace vornel::gpu {

// Row conversions between float RGB and Rgba16Float texels, compiled for the
// processor's half-float instructions where it has them.

// R, G, B of each texel as floats; alpha is dropped.
void rgba16f_to_rgb_f32(const HalfBits *rgba, float *rgb, std::size_t pixels);

// out[i] = weight × half i when `first`, else out[i] += that: one tap of a
// filter over rows of texels.
void weighted_halves_to_f32(const HalfBits *halves, float weight, float *out, std::size_t count, bool first);

// Each RGB triple as half floats after negative and not-a-number channels
// become 0 (values beyond the half range become infinity), with alpha 1.
void rgb_f32_to_opaque_rgba16f(const float *rgb, HalfBits *rgba, std::size_t pixels);

}  // namespace vornel::gpu
