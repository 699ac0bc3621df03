/*
 * Creates textures and buffers, copies bytes into them and runs recorded passes in order on the
 * calling thread. The device holds textures weakly, so one can be found by label only while
 * someone else keeps it alive.
 */
#include "gpu/device.h"

#include <algorithm>
#include <cstring>

namespace vornel::gpu {

TextureRef Device::create_texture(TextureDescriptor descriptor, Contents contents) {
  auto texture = std::make_shared<Texture>(std::move(descriptor), contents);
  // Dropping expired entries at each creation keeps the list from filling with dead textures.
  std::erase_if(textures_, [](const std::weak_ptr<Texture> &entry) { return entry.expired(); });
  textures_.push_back(texture);
  return texture;
}

BufferRef Device::create_buffer(std::string label, std::size_t size) {
  return std::make_shared<Buffer>(std::move(label), size);
}

TextureRef Device::find_texture(std::string_view label) const {
  // Newest first, so the later of two live textures with one label is found.
  for (auto it = textures_.rbegin(); it != textures_.rend(); ++it) {
    TextureRef texture = it->lock();
    if (texture && texture->label() == label) return texture;
  }
  return nullptr;
}

void Queue::write_buffer(Buffer &buffer, std::size_t offset, std::span<const std::byte> bytes) {
  // Keeps the subtraction below from wrapping. Excess bytes are cut: 8 bytes at offset 12 of 16
  // copy 4.
  if (offset >= buffer.size()) return;
  std::memcpy(buffer.data() + offset, bytes.data(), std::min(bytes.size(), buffer.size() - offset));
}

void Queue::write_texture(Texture &texture, std::span<const std::byte> bytes, std::size_t bytes_per_row) {
  const std::size_t row_bytes = texture.row_bytes();
  if (bytes_per_row < row_bytes) return;
  const std::size_t rows = std::size_t{texture.height()} * texture.depth();
  std::byte *destination = texture.bytes().data();
  // Source rows may be padded, but the last needs only row_bytes.
  for (std::size_t row = 0; row < rows && row * bytes_per_row + row_bytes <= bytes.size(); ++row) {
    std::memcpy(destination + row * row_bytes, bytes.data() + row * bytes_per_row, row_bytes);
  }
  texture.mark_written();
}

void Queue::submit(CommandBuffer commands) {
  for (RecordedPass &pass : commands.passes) pass.run();
}

}  // namespace vornel::gpu
