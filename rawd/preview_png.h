#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vornel::rawd {

// Encodes an 8-bit bitmap preview (1 or 3 channels, rows packed) as PNG, a
// format the engine's image decoder recognises by its bytes.
std::optional<std::vector<std::uint8_t>> encode_preview_png(std::span<const std::uint8_t> pixels, std::uint32_t width,
                                                            std::uint32_t height, int channels);

}  // namespace vornel::rawd
