#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace vornel::gpu {

// A uniform buffer: bytes that a plain struct is written into by the queue and
// read back out of by the pass that binds it, when the pass runs. All passes
// that bind one buffer see the last write made before their submission.
class Buffer {
 public:
  Buffer(std::string label, std::size_t size) : label_(std::move(label)), bytes_(size) {}

  const std::string &label() const { return label_; }
  std::size_t size() const { return bytes_.size(); }
  std::byte *data() { return bytes_.data(); }

  // The block as a pass reads it (the struct must fit in the buffer).
  template <class Block>
  Block read() const {
    static_assert(std::is_trivially_copyable_v<Block>);
    Block block{};
    std::memcpy(&block, bytes_.data(), sizeof(Block) <= bytes_.size() ? sizeof(Block) : bytes_.size());
    return block;
  }

 private:
  std::string label_;
  std::vector<std::byte> bytes_;
};

using BufferRef = std::shared_ptr<Buffer>;

}  // namespace vornel::gpu
