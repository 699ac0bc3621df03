#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "base/expected.h"
#include "gpu/image_allocator.h"

namespace vornel::rawd {

// A result, or the message the decoder answers as its Error reply.
template <class T>
using Outcome = Expected<T, std::string>;

// A develop's answer; OpenedRaw::develop says what its samples mean.
struct DevelopedFrame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  float gain = 1;
  std::array<float, 3> wb_scale{1, 1, 1};
  ImageBytes pixels;  // RGB16 little-endian, rows from the top
};

// A develop's frame whose samples are made on demand, a band of rows at a
// time: the decoder sends it band by band and never holds it whole.
struct FrameRows {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  float gain = 1;
  std::array<float, 3> wb_scale{1, 1, 1};
  // Writes rows [begin, end) into `out`, (end − begin) × width × 6 bytes, as
  // DevelopedFrame::pixels holds them. Bands are asked for top to bottom,
  // each once.
  std::function<void(std::uint32_t begin, std::uint32_t end, std::span<std::uint8_t> out)> rows;
};

// All of the frame's rows in one buffer.
DevelopedFrame whole_frame(const FrameRows &frame);

// White-balance multipliers asked for a develop: red, green, blue, second
// green (0 means "as green"); none means the as-shot balance.
using RequestedBalance = std::optional<std::array<float, 4>>;

}  // namespace vornel::rawd
