#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vornel::gpu {

// The two texels and the weight of the second that a clamp-to-edge linear
// sampler reads along one axis of `size` texels at texture coordinate u:
// texel centres sit at (i + 0.5) / size, and taps beyond the edge read the edge.
struct LinearTaps {
  std::int64_t first;
  std::int64_t second;
  float weight;  // of `second`
};

inline LinearTaps linear_taps_at_texel(double texel_position, std::uint32_t size) {
  const double base = std::floor(texel_position);
  const auto last = static_cast<std::int64_t>(size) - 1;
  const auto index = static_cast<std::int64_t>(base);
  return {std::clamp<std::int64_t>(index, 0, last), std::clamp<std::int64_t>(index + 1, 0, last),
          static_cast<float>(texel_position - base)};
}

// u in texture coordinates: (0, 0) is the top-left corner of the first texel.
inline LinearTaps linear_taps(double u, std::uint32_t size) { return linear_taps_at_texel(u * size - 0.5, size); }

// The one texel a nearest sampler reads at u, as taps that both read it.
inline LinearTaps nearest_taps(double u, std::uint32_t size) {
  const auto index =
      std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(u * size)), 0, static_cast<std::int64_t>(size) - 1);
  return {index, index, 0.0f};
}

}  // namespace vornel::gpu
