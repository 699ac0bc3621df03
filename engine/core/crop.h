#pragma once

#include "core/crop_state.h"
#include "core/export_image.h"
#include "core/export_resize.h"
#include "gpu/texture.h"

#include <optional>

namespace vornel::crop {

// The crop made safe to apply: rectangle inside the turned image and at
// least 1 % of each side, angle within ±45°, keystones finite within ±100,
// quarter turns modulo 4. Applying it twice changes nothing more.
CropState clamped(const CropState &crop);

// Turns, mirrors, then straightens, keystones and cuts the rectangle out of a
// read-back image. Never fails: any crop is sanitised first, and source
// positions outside the picture repeat its edge pixels.
RgbF32Image apply_crop(const RgbF32Image &image, const CropState &crop);

// The window of the plane a crop that only cuts (no turn, mirror,
// straightening or keystone) keeps; none for any other crop.
std::optional<ImageWindow> cut_window(const gpu::Texture &plane, const CropState &crop);

// The size apply_crop_to_plane gives the plane.
ImageSize output_size(const gpu::Texture &plane, const CropState &crop);

// apply_crop of the Rgba16Float plane's float read-back, written into `out`
// (its storage kept from call to call) with the same values, reading only
// the texels the crop samples.
void apply_crop_to_plane(const gpu::Texture &plane, const CropState &crop, RgbF32Image &out);
// Only the part `window` (inside output_size) of that: the same pixels as
// there, the rest never made.
void apply_crop_to_plane(const gpu::Texture &plane, const CropState &crop, const ImageWindow &window, RgbF32Image &out);

}  // namespace vornel::crop
