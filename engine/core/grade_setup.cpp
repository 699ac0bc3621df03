/*
 * Turns the uniform block into the form the row kernel works from: a switch for each stage that
 * has something to do, and the places where stages read neighbouring texels. Tap distances are
 * worked out in texture coordinates, then converted by UvToTexels and tap_at into a whole texel
 * and a fraction per axis. The sampler skips the blend on an axis whose fraction is exactly 0, so
 * the rounding here decides how many reads a tap costs.
 */
#include "core/grade_setup.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vornel::grade {

namespace {

// Offsets that are whole texels in exact arithmetic (four texels, say) come
// out a hair off in float texel sizes. A tap that close to a texel reads it
// alone: the blend would move the result by a ten-thousandth of the
// neighbouring difference, finer than a GPU sampler's own weights, and a
// blended tap costs two to four reads instead of one.
constexpr double kTexelSnap = 1e-4;

// Rounds down, not toward zero, so the fraction is never negative and the blend always runs toward
// the next higher texel: -2.5 gives -3 and 0.5. A value such as 3.99998 snaps to 4 and 0.
std::pair<std::int32_t, float> texel_and_fraction(double texels) {
  const double nearest = std::round(texels);
  if (std::fabs(texels - nearest) < kTexelSnap) return {static_cast<std::int32_t>(nearest), 0.0f};
  const double whole = std::floor(texels);
  return {static_cast<std::int32_t>(whole), static_cast<float>(texels - whole)};
}

TapOffset tap_at(double dx_texels, double dy_texels) {
  const auto [x, fx] = texel_and_fraction(dx_texels);
  const auto [y, fy] = texel_and_fraction(dy_texels);
  return {x, y, fx, fy};
}

// Taps given in texture coordinates, as the grade offsets uv, placed in
// texels of a width x height source.
struct UvToTexels {
  std::uint32_t width;
  std::uint32_t height;
  // With a texel size of 1/4000 and a width of 4000, a distance of 1.5 texel sizes comes back as
  // texel 1 and fraction 0.5.
  TapOffset operator()(double du, double dv) const { return tap_at(du * width, dv * height); }
};

// Negative amounts count as set.
bool any_nonzero(std::initializer_list<float> values) {
  return std::any_of(values.begin(), values.end(), [](float v) { return v != 0.0f; });
}

}  // namespace

GradeSetup make_grade_setup(const GradeUniforms &uniforms, std::uint32_t width, std::uint32_t height) {
  GradeSetup s;
  s.p = uniforms.params();
  const RenderParams &p = s.p;
  s.width = width;
  s.height = height;
  s.texel_x = uniforms.texel_x;
  s.texel_y = uniforms.texel_y;
  s.scene_wb = uniforms.scene_wb_on > 0.0f;
  s.wb = uniforms.wb;
  s.base_curve = uniforms.base_curve > 0.0f;
  // Rolloff divides by both values, so they are kept above zero: a ceiling of 1 or less gives a
  // shoulder of 0.0001.
  s.rolloff_shoulder = std::max(uniforms.rolloff_ceiling - 1.0f, 0.0001f);
  s.rolloff_width = std::max(uniforms.rolloff_desat, 0.0001f);

  // Amounts tested with > 0 work in one direction and a negative value leaves the stage off; those
  // tested with != 0 act both ways.
  s.aberration = p.aberration > 0;
  s.luminance_nr = p.luminance_nr > 0;
  s.color_nr = p.color_nr > 0;
  s.dehaze = p.dehaze != 0;
  s.sharpen = p.sharpness > 0;
  s.texture = p.texture_amt != 0;
  s.clarity = p.clarity != 0;
  s.exposure_wb = any_nonzero({p.exposure, p.temperature, p.tint});
  s.shadows_highlights = any_nonzero({p.shadows, p.highlights});
  s.whites_blacks = any_nonzero({p.whites, p.blacks});
  s.tone = any_nonzero({p.tone_highlights, p.tone_lights, p.tone_darks, p.tone_shadows});
  s.contrast = p.contrast != 0;
  s.push_pull = p.push_pull != 0;
  s.monochrome = p.monochrome != 0;
  s.calibration =
      any_nonzero({p.cal_red_hue, p.cal_red_sat, p.cal_green_hue, p.cal_green_sat, p.cal_blue_hue, p.cal_blue_sat});
  for (std::uint32_t band = 0; band < 8; ++band) {
    // One bit per band: if only band 2 has an amount, the mask is 4.
    if (any_nonzero({p.hsl_hue[band], p.hsl_sat[band], p.hsl_lum[band]})) s.mixer_bands |= 1u << band;
  }
  // Needs the calibration switch and the band mask from above. sat_mul is a factor, so its neutral
  // value is 1, not 0.
  s.hsl = s.calibration || s.mixer_bands != 0 || p.hue != 0 || p.sat_mul != 1 || p.vibrance != 0;
  s.wheels = any_nonzero(
      {p.shadow_sat, p.mid_sat, p.highlight_sat, p.global_sat, p.shadow_lum, p.mid_lum, p.highlight_lum, p.global_lum});
  s.vignette = p.vignette != 0;
  s.halation = p.halation > 0;
  s.grain = p.grain > 0;
  s.chroma_noise = p.chroma_noise > 0;

  const UvToTexels uv{width, height};
  const double tx = uniforms.texel_x;
  const double ty = uniforms.texel_y;

  // The ring widens with the amount: 0.5 puts the taps 1.5 texels out.
  const double nr_x = tx * (1.0 + p.luminance_nr);
  const double nr_y = ty * (1.0 + p.luminance_nr);
  s.luminance_nr_taps = {uv(-nr_x, -nr_y), uv(0, -nr_y),    uv(nr_x, -nr_y), uv(-nr_x, 0),
                         uv(nr_x, 0),      uv(-nr_x, nr_y), uv(0, nr_y),     uv(nr_x, nr_y)};
  // At 1.5 texels a corner tap falls midway between texels on both axes and blends four of them.
  const double cn_x = tx * 1.5;
  const double cn_y = ty * 1.5;
  s.color_nr_taps = {uv(-cn_x, -cn_y), uv(cn_x, -cn_y), uv(-cn_x, cn_y), uv(cn_x, cn_y),
                     uv(0, -cn_y),     uv(0, cn_y),     uv(-cn_x, 0),    uv(cn_x, 0)};
  // A radius of 0 puts all four taps on the pixel itself.
  const double sr_x = tx * p.sharpen_radius;
  const double sr_y = ty * p.sharpen_radius;
  s.sharpen_taps = {uv(sr_x, 0), uv(-sr_x, 0), uv(0, sr_y), uv(0, -sr_y)};
  s.texture_taps = {uv(tx * 2.5, 0), uv(-tx * 2.5, 0), uv(0, ty * 2.5), uv(0, -ty * 2.5)};
  s.clarity_taps = {uv(tx * 4, 0), uv(-tx * 4, 0), uv(0, ty * 4), uv(0, -ty * 4)};

  constexpr double kHalationRadiusFrac = 0.018;
  constexpr double kDiagonal = 0.70710678;
  // Makes the ring round in pixels. For 6000 x 4000 texels the aspect is 1.5, so rx is 0.012 and
  // both radii come to 72 texels. A zero texel size falls back to 1 instead of dividing by zero.
  const double aspect = tx > 0 ? ty / tx : 1.0;
  const double ry = kHalationRadiusFrac;
  const double rx = ry / aspect;
  // The diagonal factor keeps the last four taps at the same distance as the first four: 72 texels
  // becomes about 50.9 along each axis.
  s.halation_taps = {uv(rx, 0),
                     uv(-rx, 0),
                     uv(0, ry),
                     uv(0, -ry),
                     uv(rx * kDiagonal, ry * kDiagonal),
                     uv(-rx * kDiagonal, ry * kDiagonal),
                     uv(rx * kDiagonal, -ry * kDiagonal),
                     uv(-rx * kDiagonal, -ry * kDiagonal)};
  return s;
}

}  // namespace vornel::grade
