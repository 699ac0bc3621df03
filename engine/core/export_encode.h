#pragma once

#include <cstdint>
#include <vector>

#include "core/color_profile.h"
#include "base/expected.h"
#include "core/export_error.h"
#include "core/export_format.h"
#include "core/export_image.h"
#include "core/export_writers.h"

namespace vornel {

struct EncodeOptions {
  color::ColorProfile profile;  // converted into, and embedded
  ExportFormat format;
  export_writers::PngCompression png_compression = export_writers::PngCompression::Small;
};

// The whole file in memory: the image converted from sRGB to the options'
// profile, quantised without dithering, encoded with the profile embedded.
Expected<std::vector<std::uint8_t>, ExportError> encode_with_options(const RgbF32Image& image,
                                                                     const EncodeOptions& options);

}  // namespace vornel
