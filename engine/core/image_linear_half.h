#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/image_loaded.h"
#include "gpu/half.h"

namespace vornel {

// The grade source of a decoded image: per pixel four little-endian binary16
// values R, G, B, A, linear light (alpha stays linear), rows from the top.
std::vector<std::uint8_t> loaded_image_to_linear_rgba16f_bytes(const LoadedImage &image);
// The same written into `texels` (8 bytes per pixel of the image), in parallel.
void loaded_image_to_linear_rgba16f(const LoadedImage &image, std::span<std::byte> texels);

// The two 256-entry code tables every conversion job reads.
struct LinearHalfTables {
  std::array<HalfBits, 256> colour;  // sRGB decoding curve
  std::array<HalfBits, 256> alpha;   // code / 255

  static LinearHalfTables build();
};

inline constexpr std::size_t kLinearHalfInputChunk = 65536;    // bytes, 16384 pixels
inline constexpr std::size_t kLinearHalfOutputChunk = 131072;  // bytes, 16384 pixels

// One job: fills as many whole pixels of `output` as both chunks hold; bytes
// past them are left alone.
void convert_linear_half_chunk(const LinearHalfTables &tables, std::span<std::uint8_t> output,
                               std::span<const std::uint8_t> input);

}  // namespace vornel
