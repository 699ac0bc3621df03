/*
 * Turns float RGB pixels into half-float RGBA bytes. The scene functions both end in
 * rgb_to_rgba16f, which splits the pixels into ranges that TBB workers convert independently.
 */
#include "core/scene_image.h"

#include <algorithm>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "gpu/half_rows.h"

namespace vornel::raw {

std::vector<std::byte> scene_to_rgba16f_bytes(const SceneImage &scene) {
  std::vector<std::byte> bytes(scene.pixels.size() / 3 * 4 * sizeof(HalfBits));
  scene_to_rgba16f(scene, bytes);
  return bytes;
}

void scene_to_rgba16f(const SceneImage &scene, std::span<std::byte> texels) { rgb_to_rgba16f(scene.pixels, texels); }

void rgb_to_rgba16f(std::span<const float> rgb, std::span<std::byte> texels) {
  // The shorter side sets the count: 10 floats and 16 bytes give min(3, 2) = 2 pixels, and the
  // remaining floats are ignored.
  const std::size_t pixels = std::min(rgb.size() / 3, texels.size() / (4 * sizeof(HalfBits)));
  auto *rgba = reinterpret_cast<HalfBits *>(texels.data());
  constexpr std::size_t kChunk = 16384;
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, pixels, kChunk), [&](const tbb::blocked_range<std::size_t> &r) {
    gpu::rgb_f32_to_opaque_rgba16f(rgb.data() + r.begin() * 3, rgba + r.begin() * 4, r.size());
  });
}

}  // namespace vornel::raw
