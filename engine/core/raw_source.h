#pragma once

// A RAW photo's first development made ready for the grade while it arrives
// from the decoder, without a full-size float scene in between.

#include <array>
#include <cstdint>
#include <optional>

#include "core/raw_develop.h"
#include "core/raw_open.h"
#include "core/scene_image.h"
#include "gpu/texture.h"

namespace vornel::raw {

// What installing the developed scene would make, made directly: its
// full-size source texels and, when it is larger, its reduction for small
// renders.
struct DevelopedSource {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // As set_scene_image would have converted the scene.
  gpu::TextureRef texels;
  // The scene reduced to the long edge; none when it is no larger.
  std::optional<SceneImage> reduced;
  std::array<float, 3> wb_scale{1.0F, 1.0F, 1.0F};  // already in the pixels
};

// Develops the file at the decoder's default balance as `develop` would,
// the scene fed to `grey` in pixel order as it comes. Only for settings
// that neither warp nor orient the scene.
RawResult<DevelopedSource> develop_source(const OpenedRawFile &file, const DevelopSettings &settings,
                                          std::uint32_t long_edge, GreyWorld &grey);

}  // namespace vornel::raw
