#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/expected.h"
#include "core/image_raster.h"

namespace vornel::image_decoders {

// Each codec answers its samples with the file's orientation and embedded
// profile, or the codec's own message.
using RasterResult = Expected<DecodedRaster, std::string>;

RasterResult decode_jpeg(std::span<const std::uint8_t> bytes);
// Only the JPEG's embedded profile (none when it has none), read from its
// header segments without decoding the image.
Expected<std::optional<color::IccBytes>, std::string> read_jpeg_icc(std::span<const std::uint8_t> bytes);
RasterResult decode_png(std::span<const std::uint8_t> bytes);
RasterResult decode_webp(std::span<const std::uint8_t> bytes);
RasterResult decode_tiff(std::span<const std::uint8_t> bytes);

}  // namespace vornel::image_decoders
