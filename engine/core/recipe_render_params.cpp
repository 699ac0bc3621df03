/*
 * Turns a recipe of slider values into the numbers the grade works with. The recipe is clamped
 * first, so a lookup of a contract parameter finds a finite value within its range, whatever the
 * caller passed. Plain sliders are passed on or scaled by a fixed factor, while the colour-mix
 * hues are scaled by the distance to a neighbouring band in the contract. No state is kept between
 * calls.
 */
#include <cmath>
#include <string>

#include "core/build_defect.h"
#include "core/recipe.h"
#include "core/recipe_contract.h"

namespace vornel {
namespace {

// A clamped recipe holds every contract parameter; 0 stands in should the
// contract ever lack one of the names read here.
float value_of(const Recipe &clamped, std::string_view name) {
  // The map's transparent std::less<> lets a string_view search it without building a string.
  const auto found = clamped.find(name);
  return found == clamped.end() ? 0.0f : found->second;
}

// The distance in degrees from hue `from` up to hue `to`, going round the wheel.
float hue_gap(float from, float to) {
  // fmod keeps the sign of its first argument, so a step across 0 degrees comes out negative: from
  // 330 to 0 gives -330, and adding 360 makes it 30.
  const float gap = std::fmod(to - from, 360.0f);
  return gap < 0 ? gap + 360.0f : gap;
}

// A full negative shift moves a band onto the previous band's centre and a full
// positive shift onto the next one's, so the shift range differs per band.
void fill_bands(const Recipe &clamped, RenderParams &params) {
  const auto &bands = recipe::hsl_bands();
  const auto &centers = recipe::hsl_centers();
  // Guards the fixed arrays of eight and the reads of centers below. With fewer bands the
  // remaining array entries stay 0.
  if (bands.size() > params.hsl_hue.size() || centers.size() < bands.size()) {
    stop_on_build_defect("the recipe contract needs at most eight colour-mix bands, each with a centre");
  }
  const std::size_t count = bands.size();
  for (std::size_t i = 0; i < count; ++i) {
    const float center = centers[i];
    // The wheel is closed, so the first and last bands are neighbours: with 8 bands, band 0 looks
    // back to (0 + 8 - 1) % 8 = 7 and band 7 looks on to 8 % 8 = 0. Adding count first keeps the
    // unsigned index from wrapping below 0.
    const float gap_below = hue_gap(centers[(i + count - 1) % count], center);
    const float gap_above = hue_gap(center, centers[(i + 1) % count]);
    // A band named Red reads hslRedHue, hslRedSat and hslRedLum. Band and parameter names in the
    // contract must agree, as a name that is not found reads as 0 without an error.
    const std::string prefix = "hsl" + bands[i];
    const float hue = value_of(clamped, prefix + "Hue");
    // With a centre of 30 between neighbours at 0 and 90, a hue of -0.5 gives -15 degrees and a
    // hue of 0.5 gives 30.
    params.hsl_hue[i] = hue < 0 ? hue * gap_below : hue * gap_above;
    params.hsl_sat[i] = value_of(clamped, prefix + "Sat");
    params.hsl_lum[i] = value_of(clamped, prefix + "Lum");
  }
}

}  // namespace

RenderParams recipe_to_render_params(const Recipe &recipe) {
  const Recipe clamped = clamp_recipe(recipe);
  const auto v = [&](std::string_view name) { return value_of(clamped, name); };

  RenderParams p;
  fill_bands(clamped, p);
  // The factor sets how far a slider reaches: a value of 1 becomes 0.6 here.
  p.exposure = 0.6f * v("exposure");
  p.contrast = 0.6f * v("contrast");
  p.push_pull = v("pushPull");
  p.highlights = 0.2f * v("highlights");
  p.shadows = 0.2f * v("shadows");
  p.whites = 0.25f * v("whites");
  p.blacks = 0.25f * v("blacks");
  p.tone_highlights = 0.2f * v("toneHighlights");
  p.tone_lights = 0.2f * v("toneLights");
  p.tone_darks = 0.2f * v("toneDarks");
  p.tone_shadows = 0.2f * v("toneShadows");
  p.temperature = 0.1f * v("temperature");
  p.tint = 0.1f * v("tint");
  // The slider is a change around 0 and the field a factor, so 0.25 gives 1.25. The 0 in a default
  // RenderParams is what a slider at -1 would give, not one at rest.
  p.sat_mul = 1.0f + v("saturation");
  p.vibrance = 0.5f * v("vibrance");
  // Degrees become turns, so 90 gives 0.25. The shadow, mid, highlight and global hues below are
  // passed on undivided.
  p.hue = v("hue") / 360.0f;
  p.monochrome = v("monochrome");
  p.cal_red_hue = v("calRedHue");
  p.cal_red_sat = v("calRedSat");
  p.cal_green_hue = v("calGreenHue");
  p.cal_green_sat = v("calGreenSat");
  p.cal_blue_hue = v("calBlueHue");
  p.cal_blue_sat = v("calBlueSat");
  p.shadow_hue = v("shadowHue");
  p.shadow_sat = 0.5f * v("shadowSat");
  p.shadow_lum = 0.2f * v("shadowLum");
  p.mid_hue = v("midHue");
  p.mid_sat = 0.5f * v("midSat");
  p.mid_lum = 0.2f * v("midLum");
  p.highlight_hue = v("highlightHue");
  p.highlight_sat = 0.5f * v("highlightSat");
  p.highlight_lum = 0.2f * v("highlightLum");
  p.global_hue = v("globalHue");
  p.global_sat = 0.3f * v("globalSat");
  p.global_lum = 0.15f * v("globalLum");
  p.split_balance = v("splitBalance");
  p.split_blend = v("splitBlend");
  p.sharpness = v("sharpness");
  p.sharpen_radius = v("sharpenRadius");
  p.sharpen_masking = v("sharpenMasking");
  p.texture_amt = 0.5f * v("texture");
  p.clarity = 0.5f * v("clarity");
  p.dehaze = v("dehaze");
  p.luminance_nr = v("luminanceNR");
  p.color_nr = v("colorNR");
  p.vignette = 0.6f * v("vignette");
  p.vignette_midpoint = v("vignetteMidpoint");
  p.vignette_feather = v("vignetteFeather");
  p.vignette_roundness = v("vignetteRoundness");
  p.grain = 0.12f * v("grain");
  p.grain_size = v("grainSize");
  p.chroma_noise = 0.12f * v("chromaNoise");
  p.aberration = 0.02f * v("aberration");
  p.halation = v("halation");
  return p;
}

}  // namespace vornel
