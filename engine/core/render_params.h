#pragma once

#include <array>
#include <cstddef>

namespace vornel {

// The recipe's share of one grade pass, every slider already converted into the
// unit the grade works in: 78 floats without gaps, in the order of the grade's
// uniform block. Made by recipe_to_render_params.
struct RenderParams {
  std::array<float, 8> hsl_hue{};  // degrees, one per colour-mix band, Red first
  std::array<float, 8> hsl_sat{};  // saturation change, 1 + value acts as factor
  std::array<float, 8> hsl_lum{};  // lightness offset

  float exposure = 0;
  float contrast = 0;
  float push_pull = 0;
  float highlights = 0;
  float shadows = 0;
  float whites = 0;
  float blacks = 0;
  float tone_highlights = 0;
  float tone_lights = 0;
  float tone_darks = 0;
  float tone_shadows = 0;
  float temperature = 0;
  float tint = 0;
  float sat_mul = 0;
  float vibrance = 0;
  float hue = 0;
  float monochrome = 0;
  float cal_red_hue = 0;
  float cal_red_sat = 0;
  float cal_green_hue = 0;
  float cal_green_sat = 0;
  float cal_blue_hue = 0;
  float cal_blue_sat = 0;
  float shadow_hue = 0;
  float shadow_sat = 0;
  float shadow_lum = 0;
  float mid_hue = 0;
  float mid_sat = 0;
  float mid_lum = 0;
  float highlight_hue = 0;
  float highlight_sat = 0;
  float highlight_lum = 0;
  float global_hue = 0;
  float global_sat = 0;
  float global_lum = 0;
  float split_balance = 0;
  float split_blend = 0;
  float sharpness = 0;
  float sharpen_radius = 0;
  float sharpen_masking = 0;
  float texture_amt = 0;
  float clarity = 0;
  float dehaze = 0;
  float luminance_nr = 0;
  float color_nr = 0;
  float vignette = 0;
  float vignette_midpoint = 0;
  float vignette_feather = 0;
  float vignette_roundness = 0;
  float grain = 0;
  float grain_size = 0;
  float chroma_noise = 0;
  float aberration = 0;
  float halation = 0;
};

static_assert(sizeof(RenderParams) == 78 * sizeof(float), "RenderParams is 78 floats without gaps");
static_assert(offsetof(RenderParams, exposure) == 24 * sizeof(float));
static_assert(offsetof(RenderParams, halation) == 77 * sizeof(float));

}  // namespace vornel
