#include "core/scene_image.h"


#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "gpu/half_rows.h"

namespace vornel::raw {

std::vector<std::byte> scene_to_rgba16f_bytes(const SceneImage& scene) {
  const std::size_t pixels = scene.pixels.size() / 3;
  std::vector<std::byte> bytes(pixels * 4 * sizeof(HalfBits));
  auto* rgba = reinterpret_cast<HalfBits*>(bytes.data());
  constexpr std::size_t kChunk = 16384;
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, pixels, kChunk), [&](const tbb::blocked_range<std::size_t>& r) {
    gpu::rgb_f32_to_opaque_rgba16f(scene.pixels.data() + r.begin() * 3, rgba + r.begin() * 4, r.size());
  });
  return bytes;
}

}  // namespace vornel::raw
