/*
 * Creates, clears and frees the memory behind textures and numbers their contents. The constructor
 * chooses between a fresh mapping and a heap block, and the deleter remembers the choice so that
 * the release matches it. Revisions come from one process-wide counter.
 */
#include "gpu/texture.h"

#include <atomic>
#include <cstring>
#include <utility>

#include "gpu/image_allocator.h"
#include "gpu/parallel.h"

namespace vornel::gpu {

namespace {
// Atomic, so textures made or written on different threads get different numbers; the first is 1.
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

// The initialisers build on each other in the order the members are declared: the size needs the
// descriptor, and the deleter needs the size.
Texture::Texture(TextureDescriptor descriptor, Contents contents)
    : descriptor_(std::move(descriptor)),
      size_(row_bytes() * descriptor_.height * descriptor_.depth),
      data_(nullptr, FreeImageBlock{size_, contents == Contents::Zeroed && zeroed_block_is_mapped(size_)}),
      revision_(next_revision()) {
  const bool mapped = data_.get_deleter().mapped;
  data_.reset(static_cast<std::byte *>(mapped ? map_zeroed_image_block(size_) : allocate_image_block(size_)));
  // A mapped block already reads zero; clearing it would only make its pages resident.
  if (contents == Contents::Zeroed && !mapped) zero_fill(*this);
}

void Texture::FreeImageBlock::operator()(std::byte *block) const noexcept {
  if (mapped)
    unmap_image_block(block, bytes);
  else
    free_image_block(block, bytes);
}

void Texture::mark_written() { revision_ = next_revision(); }

void zero_fill(Texture &texture) {
  // In parallel, so that the first touch of a fresh allocation's pages is
  // shared among the workers.
  const std::uint32_t rows = texture.height() * texture.depth();
  std::byte *bytes = texture.bytes().data();
  const std::size_t row_bytes = texture.row_bytes();
  // Rows are numbered through all depth slices, which works because they lie end to end without
  // padding.
  for_each_row_band(rows, [&](std::uint32_t begin, std::uint32_t end) {
    std::memset(bytes + begin * row_bytes, 0, (end - begin) * row_bytes);
  });
  texture.mark_written();
}

}  // namespace vornel::gpu
