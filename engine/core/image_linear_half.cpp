/*
 * Converts 8-bit sRGB RGBA into linear-light half-float texels by table lookup. Each conversion
 * builds the tables once, then splits the image into 16384-pixel chunks that parallel jobs write
 * to disjoint output ranges, sharing the tables read-only.
 */
#include "core/image_linear_half.h"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace vornel {
namespace {

// Rounds up so that a partial last chunk gets its own job: 65537 input bytes make two chunks.
std::size_t chunk_count(std::size_t bytes, std::size_t chunk) { return (bytes + chunk - 1) / chunk; }

}  // namespace

LinearHalfTables LinearHalfTables::build() {
  LinearHalfTables tables;
  for (int i = 0; i < 256; ++i) {
    const float x = std::max(static_cast<float>(i) / 255.0f, 0.0f);
    // The curve is linear near black: code 10 (0.0392) is divided by 12.92, while code 11 (0.0431)
    // already takes the power branch.
    const float linear = x <= 0.04045f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f);
    tables.colour[i] = float_to_half(linear);
    tables.alpha[i] = float_to_half(static_cast<float>(i) / 255.0f);
  }
  return tables;
}

void convert_linear_half_chunk(const LinearHalfTables &tables, std::span<std::uint8_t> output,
                               std::span<const std::uint8_t> input) {
  // Pixels take 4 bytes in and 8 out; the divisions drop an incomplete pixel at the end of either
  // side.
  const std::size_t pixels = std::min(input.size() / 4, output.size() / 8);
  // One 64-bit store per pixel: on a little-endian machine the four halves
  // packed low to high are exactly the texture's R, G, B, A byte order.
  static_assert(std::endian::native == std::endian::little);
  const std::uint8_t *in = input.data();
  std::uint8_t *out = output.data();
  for (std::size_t k = 0; k < pixels; ++k, in += 4, out += 8) {
    const std::uint64_t packed = std::uint64_t{tables.colour[in[0]]} | std::uint64_t{tables.colour[in[1]]} << 16 |
                                 std::uint64_t{tables.colour[in[2]]} << 32 | std::uint64_t{tables.alpha[in[3]]} << 48;
    // memcpy puts no alignment demand on the output bytes.
    std::memcpy(out, &packed, sizeof packed);
  }
}

std::vector<std::uint8_t> loaded_image_to_linear_rgba16f_bytes(const LoadedImage &image) {
  // The zero fill is what remains for pixels that image.rgba is too short to supply.
  std::vector<std::uint8_t> output(std::size_t{image.width} * image.height * 8, 0);
  loaded_image_to_linear_rgba16f(image, std::as_writable_bytes(std::span{output}));
  return output;
}

void loaded_image_to_linear_rgba16f(const LoadedImage &image, std::span<std::byte> texels) {
  const LinearHalfTables tables = LinearHalfTables::build();
  const std::span<std::uint8_t> output(reinterpret_cast<std::uint8_t *>(texels.data()),
                                       std::min(texels.size(), std::size_t{image.width} * image.height * 8));
  const std::span<const std::uint8_t> input(image.rgba);
  // Using the smaller count keeps every job's start inside both spans, so the size() - start
  // subtractions below cannot wrap.
  const std::size_t jobs =
      std::min(chunk_count(input.size(), kLinearHalfInputChunk), chunk_count(output.size(), kLinearHalfOutputChunk));
  tbb::parallel_for(std::size_t{0}, jobs, [&](std::size_t k) {
    const std::size_t in_start = k * kLinearHalfInputChunk;
    const std::size_t out_start = k * kLinearHalfOutputChunk;
    convert_linear_half_chunk(tables,
                              output.subspan(out_start, std::min(kLinearHalfOutputChunk, output.size() - out_start)),
                              input.subspan(in_start, std::min(kLinearHalfInputChunk, input.size() - in_start)));
  });
}

}  // namespace vornel
