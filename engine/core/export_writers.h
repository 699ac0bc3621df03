#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/color_profile.h"
#include "base/expected.h"

namespace vornel::export_writers {

using FileBytes = std::vector<std::uint8_t>;
// The codec's own message when it refuses to write.
using WriteResult = Expected<FileBytes, std::string>;

// Each writer takes interleaved RGB samples, rows from the top without padding,
// and answers a whole file in memory with the ICC profile embedded.

// Exports halve the chroma as JPEG cameras do; small previews keep it whole,
// where halving shows.
enum class JpegChroma { Halved, Full };

// Writes rows [begin, end) of a picture as 8-bit RGB samples into `out`.
// Called from several threads at once, for rows that do not overlap.
using Rgb8Rows = std::function<void(std::uint32_t begin, std::uint32_t end, std::uint8_t *out)>;

// An empty profile writes none. The rows are asked for a strip at a time,
// so that a large picture is never held whole as samples.
WriteResult write_jpeg(const Rgb8Rows &rows, std::uint32_t width, std::uint32_t height, int quality,
                       const color::IccBytes &icc, JpegChroma chroma = JpegChroma::Halved);
WriteResult write_jpeg(std::span<const std::uint8_t> rgb8, std::uint32_t width, std::uint32_t height, int quality,
                       const color::IccBytes &icc, JpegChroma chroma = JpegChroma::Halved);

// Files are compressed well; images that live only a moment (a render
// handed to the application) are compressed fast.
enum class PngCompression { Small, Fast };

// 8-bit samples, or 16-bit samples already in PNG's big-endian byte order.
WriteResult write_png(std::span<const std::uint8_t> samples, int bit_depth, std::uint32_t width, std::uint32_t height,
                      const color::IccBytes &icc, PngCompression compression = PngCompression::Small);

// Native-endian 16-bit samples; uncompressed, no predictor.
WriteResult write_tiff16(std::span<const std::uint16_t> rgb16, std::uint32_t width, std::uint32_t height,
                         const color::IccBytes &icc);

}  // namespace vornel::export_writers
