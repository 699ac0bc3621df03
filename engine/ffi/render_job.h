#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/crop_state.h"
#include "core/edit_state.h"
#include "core/export_image.h"
#include "core/recipe_map.h"
#include "ffi/requests.h"

namespace vornel::ffi {

// One graded render as the render driver takes it. The recipe is already
// clamped and the edit state's LUT already resolved.
struct RenderJob {
  std::string photo_id;
  Recipe recipe;
  std::optional<FfiRawWb> raw_wb;
  bool lens_correction = false;
  double manual_distortion = 0;
  std::optional<edit::NativeEditState> edit_state;
  std::optional<crop::CropState> crop;
  std::optional<FfiStamp> stamp;
  std::uint32_t max_edge = 0;  // 0: full size
  // Only this part of the picture (at the size `max_edge` gives) is read
  // back; none: all of it.
  std::optional<ImageWindow> region;
  bool preview_allowed = false;
  bool finish = true;  // tone curve, creative LUT and spots
};

}  // namespace vornel::ffi
