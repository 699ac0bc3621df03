#pragma once

#include "core/crop_state.h"
#include "core/export_image.h"
#include "core/export_resize.h"
#include "gpu/texture.h"

namespace vornel {

// Reads a graded Rgba16Float texture back as float RGB into `out`, whose
// storage is kept from call to call; alpha is dropped. Rows are converted in
// parallel.
void read_back_rgb(const gpu::Texture &graded, RgbF32Image &out);
// Only the part `window` (inside the texture) of it.
void read_back_rgb(const gpu::Texture &graded, const ImageWindow &window, RgbF32Image &out);

// The same shrunk to `size` with resize_to_long_edge's filter on the way:
// the vertical pass reads the texture's rows directly, so the full-size
// frame is never read back whole.
void read_back_resized(const gpu::Texture &graded, ImageSize size, RgbF32Image &out);
// Only the window (inside the texture) of it, shrunk to `size`.
void read_back_resized(const gpu::Texture &graded, const ImageWindow &window, ImageSize size, RgbF32Image &out);

// The crop of the texture (crop::apply_crop_to_plane) shrunk to `size` the
// same way, each row of the crop cut from the texture as the filter asks for
// it: the same values, and the crop is never held whole at full size.
void read_back_cropped_resized(const gpu::Texture &graded, const crop::CropState &crop, ImageSize size,
                               RgbF32Image &out);

}  // namespace vornel
