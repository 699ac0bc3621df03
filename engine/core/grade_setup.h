#pragma once

#include <array>
#include <cstdint>

#include "core/grade_uniforms.h"
#include "core/render_params.h"

namespace vornel::grade {

// A neighbour tap at a fixed offset from the pixel being graded, in texels:
// the whole part (floor) and the fraction the linear sampler blends by.
struct TapOffset {
  std::int32_t dx = 0;
  std::int32_t dy = 0;
  float fx = 0;
  float fy = 0;
};

// Everything one grade pass derives from its uniforms before touching a
// pixel: the parameters, which stages change anything (a stage whose controls
// are zero is skipped), and where the detail stages tap the source.
struct GradeSetup {
  RenderParams p;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  float texel_x = 0;
  float texel_y = 0;
  bool scene_wb = false;
  std::array<float, 12> wb{};  // with scene_wb: the matrix rows as (m0, m1, m2, 0)
  bool base_curve = false;
  float rolloff_shoulder = 0;  // max(ceiling - 1, 0.0001)
  float rolloff_width = 0;     // max(desaturation, 0.0001)

  bool aberration = false;
  bool luminance_nr = false;
  bool color_nr = false;
  bool dehaze = false;
  bool sharpen = false;
  bool texture = false;
  bool clarity = false;
  bool exposure_wb = false;
  bool shadows_highlights = false;
  bool whites_blacks = false;
  bool tone = false;
  bool contrast = false;
  bool push_pull = false;
  bool monochrome = false;
  bool hsl = false;  // any of calibration, mixer, hue, saturation, vibrance
  bool calibration = false;
  std::uint32_t mixer_bands = 0;  // bit k: band k moves hue, saturation or lightness
  bool wheels = false;
  bool vignette = false;
  bool halation = false;
  bool grain = false;
  bool chroma_noise = false;

  std::array<TapOffset, 8> luminance_nr_taps{};
  std::array<TapOffset, 8> color_nr_taps{};
  std::array<TapOffset, 4> sharpen_taps{};  // +x, -x, +y, -y
  std::array<TapOffset, 4> texture_taps{};
  std::array<TapOffset, 4> clarity_taps{};
  std::array<TapOffset, 8> halation_taps{};
};

GradeSetup make_grade_setup(const GradeUniforms &uniforms, std::uint32_t width, std::uint32_t height);

}  // namespace vornel::grade
