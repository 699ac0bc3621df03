#include "gpu/texture.h"

#include <atomic>
#include <cstring>
#include <utility>

#include "gpu/image_allocator.h"
#include "gpu/parallel.h"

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

Texture::Texture(TextureDescriptor descriptor, Contents contents)
    : descriptor_(std::move(descriptor)),
      size_(row_bytes() * descriptor_.height * descriptor_.depth),
      data_(static_cast<std::byte *>(allocate_image_block(size_)), FreeImageBlock{size_}),
      revision_(next_revision()) {
  if (contents == Contents::Zeroed && !image_block_arrives_zeroed(size_)) zero_fill(*this);
}

void Texture::FreeImageBlock::operator()(std::byte *block) const noexcept { free_image_block(block, bytes); }

void Texture::mark_written() { revision_ = next_revision(); }

void zero_fill(Texture &texture) {
  // In parallel, so that the first touch of a fresh allocation's pages is
  // shared among the workers.
  const std::uint32_t rows = texture.height() * texture.depth();
  std::byte *bytes = texture.bytes().data();
  const std::size_t row_bytes = texture.row_bytes();
  for_each_row_band(rows, [&](std::uint32_t begin, std::uint32_t end) {
    std::memset(bytes + begin * row_bytes, 0, (end - begin) * row_bytes);
  });
  texture.mark_written();
}

}  // namespace vornel::gpu
