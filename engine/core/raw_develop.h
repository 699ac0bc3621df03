#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "core/lens.h"
#include "core/raw_photo.h"
#include "core/raw_white_balance.h"
#include "core/rawd.h"
#include "core/scene_image.h"
#include "core/shading.h"

namespace vornel::raw {

// How a delivered frame becomes a scene.
struct DevelopSettings {
  std::uint8_t orientation = 0;                // index 0..7
  std::optional<Matrix3> colour_matrix;        // camera → working RGB
  std::optional<lens::RadialCorrection> lens;  // the photo's lens correction
  const shading::ShadingCorrection *shading = nullptr;
  double distortion = 0.0;  // the manual slider, −100..100
};

struct DevelopedScene {
  SceneImage scene;
  std::array<float, 3> wb_scale{1.0F, 1.0F, 1.0F};  // already in the pixels
};

// One development through the decoder: at `multipliers` (non-finite and
// non-positive ones sent as 0), or at the decoder's default balance.
RawResult<DevelopedScene> develop(const OpenedRawFile &file, std::optional<Multipliers> multipliers,
                                  const DevelopSettings &settings);

// The CPU half of a development: checks the frame, scales, shades and
// colour-converts the samples, warps and orients the scene.
RawResult<SceneImage> develop_frame(const rawd::DevelopedFrame &frame, const DevelopSettings &settings);

// The photo at the decoder's default white balance, without roll-off.
RawResult<SceneImage> develop_raw_photo_with_distortion(const RawPhoto &photo, bool lens_correction, double distortion);

// The photo at `wb` (the decoder's default when none), highlights rolled off.
RawResult<SceneImage> develop_raw_photo_at_wb_with_distortion(const RawPhoto &photo, std::optional<RawWhiteBalance> wb,
                                                              bool lens_correction, double distortion);

// The manual distortion slider as a correction for a delivered frame of
// width × height; none at 0 or when not finite.
std::optional<lens::RadialCorrection> manual_distortion(double distortion, std::uint32_t width, std::uint32_t height);

// The scene flipped and transposed by an orientation index (flips first).
SceneImage orient_scene(const SceneImage &scene, std::uint8_t orientation);

// The failure a decoder error means for opening or developing.
RawLoadError unsupported(const rawd::RawdError &error);

}  // namespace vornel::raw
