#include "gpu/texture.h"

#include <atomic>
#include <utility>

namespace vornel::gpu {

namespace {
std::uint64_t next_revision() {
  static std::atomic<std::uint64_t> counter{0};
  return ++counter;
}
}  // namespace

std::size_t bytes_per_texel(TextureFormat format) {
  switch (format) {
    case TextureFormat::Rgba16Float: return 8;
    case TextureFormat::R32Float: return 4;
    case TextureFormat::Rgba8Unorm: return 4;
  }
  return 0;
}

Texture::Texture(TextureDescriptor descriptor)
    : descriptor_(std::move(descriptor)),
      size_(row_bytes() * descriptor_.height * descriptor_.depth),
      data_(new std::byte[size_]()),
      revision_(next_revision()) {}

void Texture::mark_written() { revision_ = next_revision(); }

}  // namespace vornel::gpu
