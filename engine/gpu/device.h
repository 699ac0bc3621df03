#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gpu/buffer.h"
#include "gpu/command.h"
#include "gpu/texture.h"

namespace vornel::gpu {

// The CPU device: creates textures and uniform buffers and keeps a registry of
// the live textures by label, so that the render graph's images can be found
// by the names the graph gives them.
class Device {
 public:
  // Read-backs larger than this answer nothing, as a device limit would.
  static constexpr std::uint64_t kDefaultMaxBufferSize = std::uint64_t{1} << 31;

  explicit Device(std::uint64_t max_buffer_size = kDefaultMaxBufferSize) : max_buffer_size_(max_buffer_size) {}

  std::uint64_t max_buffer_size() const { return max_buffer_size_; }

  TextureRef create_texture(TextureDescriptor descriptor, Contents contents = Contents::Zeroed);
  BufferRef create_buffer(std::string label, std::size_t size);

  // The most recently created texture of that label that is still alive.
  TextureRef find_texture(std::string_view label) const;

 private:
  std::uint64_t max_buffer_size_;
  mutable std::vector<std::weak_ptr<Texture>> textures_;
};

// The queue: writes into buffers and textures, and runs submitted command
// buffers in order. Submission is synchronous; when submit returns every pass
// of the command buffer has run, so waiting for the device is never needed.
class Queue {
 public:
  void write_buffer(Buffer &buffer, std::size_t offset, std::span<const std::byte> bytes);
  // Copies rows of bytes_per_row bytes (at least the texture's row size) into
  // the texture, depth slices one after another; a short source fills only
  // the rows it covers and leaves the rest as it was.
  void write_texture(Texture &texture, std::span<const std::byte> bytes, std::size_t bytes_per_row);
  void submit(CommandBuffer commands);
};

}  // namespace vornel::gpu
