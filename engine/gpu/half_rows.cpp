#include "gpu/half_rows.h"

#include <bit>

namespace vornel::gpu {

#if defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__)
#define VORNEL_HALF_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define VORNEL_HALF_CLONES
#endif

VORNEL_HALF_CLONES
void rgba16f_to_rgb_f32(const HalfBits* rgba, float* rgb, std::size_t pixels) {
  for (std::size_t i = 0; i < pixels; ++i) {
    for (std::size_t c = 0; c < 3; ++c) rgb[i * 3 + c] = static_cast<float>(std::bit_cast<_Float16>(rgba[i * 4 + c]));
  }
}

VORNEL_HALF_CLONES
void rgb_f32_to_opaque_rgba16f(const float* rgb, HalfBits* rgba, std::size_t pixels) {
  constexpr HalfBits kOne = 0x3C00;
  for (std::size_t i = 0; i < pixels; ++i) {
    for (std::size_t c = 0; c < 3; ++c) {
      const float value = rgb[i * 3 + c];
      rgba[i * 4 + c] = std::bit_cast<HalfBits>(static_cast<_Float16>(value > 0.0f ? value : 0.0f));
    }
    rgba[i * 4 + 3] = kOne;
  }
}

}  // namespace vornel::gpu
