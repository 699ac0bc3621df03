#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/color_error.h"
#include "core/color_profile.h"
#include "base/expected.h"
#include "core/image_load_error.h"
#include "core/image_loaded.h"

namespace vornel {

using DecodeResult = Expected<LoadedImage, ImageLoadError>;

// Decodes an ordinary image file. The extensions "jpg" and "jpeg" (any case)
// go to the JPEG decoder; everything else is recognised by its signature
// (JPEG, PNG, WebP, TIFF). Embedded profiles are honoured; an unreadable one
// fails a .jpg/.jpeg file and is ignored (sRGB assumed) anywhere else.
DecodeResult decode_ldr_image(std::span<const std::uint8_t> bytes, std::optional<std::string_view> extension);

// The JPEG path of decode_ldr_image.
DecodeResult decode_jpeg(std::span<const std::uint8_t> bytes);

// RGBA8 pixels encoded in `profile`, converted to sRGB in place; alpha is
// kept as it is. Nothing on success.
std::optional<color::ColorError> transform_rgba8_to_srgb(std::span<std::uint8_t> rgba,
                                                         const color::ColorProfile &profile);

}  // namespace vornel
