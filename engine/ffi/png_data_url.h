#pragma once

#include <string>

#include "base/expected.h"
#include "core/export_image.h"
#include "ffi/call_error.h"

namespace vornel::ffi {

// An 8-bit sRGB PNG with its profile embedded, as "data:image/png;base64,…";
// a failed encoding answers "encode error: " and the encoder's text.
Expected<std::string, CallError> png_data_url(const RgbF32Image &image);

}  // namespace vornel::ffi
