#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "gpu/image_allocator.h"

namespace vornel::raw {

// A developed RAW scene: scene-linear RGB, three floats per pixel, rows from
// the top-left, no padding. Values are not clamped: above 1 is highlight
// headroom, below 0 comes from the colour matrix. Every writer of a scene
// fills all of it, so its storage is never zero-filled first.
struct SceneImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  gpu::ImageVector<float> pixels;  // width * height * 3
};

// Half-float RGBA bytes for the grade source: per whole RGB triple of
// `pixels`, R, G, B (negative and not-a-number values as 0, values above the
// half range as infinity) and alpha 1, little-endian.
std::vector<std::byte> scene_to_rgba16f_bytes(const SceneImage &scene);
// The same written into `texels` (8 bytes per whole triple), in parallel.
void scene_to_rgba16f(const SceneImage &scene, std::span<std::byte> texels);
// The same for any run of RGB triples.
void rgb_to_rgba16f(std::span<const float> rgb, std::span<std::byte> texels);

}  // namespace vornel::raw
