#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace vornel::gpu {

// The pixel formats the render graph uses. Texels are stored as the format
// says: Rgba16Float as four IEEE binary16 values, R32Float as one float,
// Rgba8Unorm as four bytes.
enum class TextureFormat { Rgba16Float, R32Float, Rgba8Unorm };

std::size_t bytes_per_texel(TextureFormat format);

enum TextureUsage : std::uint32_t {
  CopySrc = 1u << 0,
  CopyDst = 1u << 1,
  TextureBinding = 1u << 2,
  RenderAttachment = 1u << 3,
};

struct TextureDescriptor {
  std::string label;
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  std::uint32_t depth = 1;  // above 1 for 3D textures (look-up tables)
  TextureFormat format = TextureFormat::Rgba16Float;
  std::uint32_t usage = 0;
};

// What a new texture holds: zeros, or whatever its memory held, for a
// texture whose every texel is written before anything reads it (the writer
// then also touches its pages first, in parallel).
enum class Contents { Zeroed, Undefined };

// A texture is a pixel plane (or a stack of planes for 3D textures), zero
// filled unless made Undefined: rows top to bottom without padding, so a row
// holds width * bytes_per_texel bytes. Its label names it in the device's
// registry.
class Texture {
 public:
  explicit Texture(TextureDescriptor descriptor, Contents contents = Contents::Zeroed);

  const std::string &label() const { return descriptor_.label; }
  std::uint32_t width() const { return descriptor_.width; }
  std::uint32_t height() const { return descriptor_.height; }
  std::uint32_t depth() const { return descriptor_.depth; }
  TextureFormat format() const { return descriptor_.format; }
  std::uint32_t usage() const { return descriptor_.usage; }
  std::size_t row_bytes() const { return descriptor_.width * bytes_per_texel(descriptor_.format); }

  std::span<std::byte> bytes() { return {data_.get(), size_}; }
  std::span<const std::byte> bytes() const { return {data_.get(), size_}; }

  template <class Texel>
  Texel *row(std::uint32_t y, std::uint32_t z = 0) {
    return reinterpret_cast<Texel *>(data_.get() + (std::size_t{z} * height() + y) * row_bytes());
  }
  template <class Texel>
  const Texel *row(std::uint32_t y, std::uint32_t z = 0) const {
    return reinterpret_cast<const Texel *>(data_.get() + (std::size_t{z} * height() + y) * row_bytes());
  }

  // Unique among all textures of the process and renewed by every write, so a
  // cache keyed by it never mistakes a new texture or new contents for old.
  std::uint64_t revision() const { return revision_; }
  // Called by every writer of the contents (queue writes and passes).
  void mark_written();

 private:
  TextureDescriptor descriptor_;
  struct FreeImageBlock {
    std::size_t bytes;
    bool mapped;  // a zero-filled block mapped afresh
    void operator()(std::byte *block) const noexcept;
  };

  std::size_t size_;
  std::unique_ptr<std::byte[], FreeImageBlock> data_;
  std::uint64_t revision_;
};

// Textures are shared like GPU objects: a binding keeps alive what it was
// built with after its owner replaced it. Views are the textures themselves.
using TextureRef = std::shared_ptr<Texture>;

// Sets every byte of the texture to zero, rows in parallel, and renews its revision.
void zero_fill(Texture &texture);

}  // namespace vornel::gpu
