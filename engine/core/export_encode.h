#pragma once

#include <cstdint>
#include <functional>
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
Expected<std::vector<std::uint8_t>, ExportError> encode_with_options(const RgbF32Image &image,
                                                                     const EncodeOptions &options);

// The picture's rows [begin, end) as packed sRGB floats (three per pixel):
// either where the source already holds them, or written into `scratch`
// (room for exactly those rows) and answered there. Called from several
// threads at once, for bands that do not overlap.
using RgbRowSource = std::function<const float *(std::uint32_t begin, std::uint32_t end, float *scratch)>;

// The same for a picture read band by band from `rows`, so that a picture
// held in another form (a graded plane) needs no float copy of its own.
Expected<std::vector<std::uint8_t>, ExportError> encode_rows(std::uint32_t width, std::uint32_t height,
                                                             const RgbRowSource &rows, const EncodeOptions &options);

}  // namespace vornel
