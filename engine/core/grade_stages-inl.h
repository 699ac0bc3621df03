// The grade's stages in the order they run, compiled once per SIMD target
// (included from the kernel after hwy/foreach_target.h). Each takes the
// colour a block of pixels has so far and answers it changed; the HSL stage
// lives in grade_colour-inl.h, the noise generators in grade_noise-inl.h.

#if defined(VORNEL_CORE_GRADE_STAGES_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef VORNEL_CORE_GRADE_STAGES_INL_H_
#undef VORNEL_CORE_GRADE_STAGES_INL_H_
#else
#define VORNEL_CORE_GRADE_STAGES_INL_H_
#endif

#include <hwy/highway.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "core/grade_math-inl.h"
#include "core/grade_noise-inl.h"
#include "core/grade_sampling-inl.h"
#include "core/grade_setup.h"

HWY_BEFORE_NAMESPACE();
namespace vornel::grade::HWY_NAMESPACE {

constexpr float kMidGrey = 0.21404114f;
constexpr float kWhiteRegion = 0.3185468f;
constexpr float kBlackRegion = 0.13286833f;
constexpr float kToneCentres[4] = {0.6920711f, 0.34191445f, 0.11953843f, 0.019606648f};
constexpr float kToneWidth = 0.16f;
constexpr float kPushPullK = 0.25f;
constexpr float kGrainRefHeight = 1100.0f;
constexpr float kHalationGain = 1.5f;
constexpr float kCurveGrey = 0.18f;
constexpr float kCurveSlope = 1.10f;
constexpr float kCurveKnee = 0.85f;
// max(MID_GREY, 1 - MID_GREY): distance from mid grey to the far end of 0..1.
constexpr float kMidSpan = 1.0f - kMidGrey;

// 1 at mid grey, falling to 0 at the far end of 0..1.
HWY_INLINE VF MidtoneWeight(VF luma, float falloff) {
  return Clamp01(hn::NegMulAdd(hn::Abs(hn::Sub(luma, K(kMidGrey))), K(falloff / kMidSpan), K(1.0f)));
}

// The colour-grading tints, hsl_to_rgb(hue, 1, 0.5) - 0.5 per wheel.
struct WheelTints {
  Rgb shadow, mid, highlight, global;
};

HWY_INLINE Rgb Tint(float hue_degrees) {
  const Rgb rgb = HslToRgb({K(hue_degrees / 360.0f), K(1.0f), K(0.5f)});
  return AddAll(rgb, K(-0.5f));
}

// What the stages derive from the parameters once per grade, not per pixel.
struct StageConstants {
  explicit StageConstants(const GradeSetup &s)
      : tints{Tint(s.p.shadow_hue), Tint(s.p.mid_hue), Tint(s.p.highlight_hue), Tint(s.p.global_hue)},
        grain_aspect(s.texel_x > 0.0f ? s.texel_y / s.texel_x : 1.0f),
        grain_scale(kGrainRefHeight / std::max(s.p.grain_size, 1.0f)),
        chroma_cell(1.0f / std::max(s.p.grain_size, 1.0f)),
        push_pull(std::exp2(kPushPullK * s.p.push_pull)),
        nr_k(LuminanceWeightK(s.p.luminance_nr)) {}

  static float LuminanceWeightK(float amount) {
    const float sigma = 0.045f + 0.22f * amount;
    return 1.0f / (2.0f * sigma * sigma);
  }

  WheelTints tints;
  float grain_aspect;
  float grain_scale;
  float chroma_cell;
  float push_pull;
  float nr_k;  // 1 / (2 sigma^2) of the luminance weights
};

// 1. Lateral chromatic aberration: red read toward the centre, blue away
// from it. Both rows are fixed for the output row, the columns vary per pixel.
struct AberrationRows {
  RowTap red, blue;
};

HWY_INLINE AberrationRows AberrationRowsAt(const Sampler &sampler, float uv_y, float amount, std::uint32_t y) {
  const float off_y = (uv_y - 0.5f) * amount;
  const auto shifted_row = [&](float v) {
    const double position = static_cast<double>(v) * sampler.height - 0.5;
    const double whole = std::floor(position);
    return sampler.At({0, static_cast<std::int32_t>(whole) - static_cast<std::int32_t>(y), 0.0f,
                       static_cast<float>(position - whole)},
                      y);
  };
  return {shifted_row(uv_y - off_y), shifted_row(uv_y + off_y)};
}

HWY_INLINE Rgb Aberration(const Sampler &sampler, const AberrationRows &rows, VF uv_x, float amount, Rgb c) {
  const DI di;
  const VF off_x = hn::Mul(hn::Sub(uv_x, K(0.5f)), K(amount));
  // The column left of each tap and the blend toward the next one.
  const auto columns = [&](VF u) {
    const VF position = hn::MulAdd(u, K(static_cast<float>(sampler.width)), K(-0.5f));
    const VF whole = hn::Floor(position);
    return std::pair{hn::ConvertTo(di, whole), hn::Sub(position, whole)};
  };
  const auto [red_first, red_fx] = columns(hn::Sub(uv_x, off_x));
  const auto [blue_first, blue_fx] = columns(hn::Add(uv_x, off_x));
  // Without a matrix a tap is the sampled source itself, so only the
  // channel it gives is read.
  const auto tap = [&](const RowTap &row, hn::Vec<DI> first, VF fx, int plane) {
    if (!sampler.s.scene_wb) return sampler.ColumnsPlane(row, plane, first, fx);
    const Rgb balanced =
        sampler.Source({sampler.ColumnsPlane(row, 0, first, fx), sampler.ColumnsPlane(row, 1, first, fx),
                        sampler.ColumnsPlane(row, 2, first, fx)});
    return plane == 0 ? balanced.r : balanced.b;
  };
  c.r = tap(rows.red, red_first, red_fx, 0);
  c.b = tap(rows.blue, blue_first, blue_fx, 2);
  return c;
}

// 2. Luminance noise reduction: a luminance-weighted blur of luma only.
template <bool kInside>
HWY_INLINE Rgb LuminanceNoiseReduction(const Sampler &sampler, const RowTaps<8> &taps, std::int64_t x0, float amount,
                                       float nr_k, Rgb c) {
  const VF centre_luma = Luma(c);
  Rgb sum = c;
  VF weights = K(1.0f);
  for (const RowTap &tap : taps.taps) {
    const Rgb t = sampler.Tap<kInside>(tap, x0);
    const VF dl = hn::Sub(Luma(t), centre_luma);
    const VF w = Exp(hn::Mul(hn::Mul(dl, dl), K(-nr_k)));
    sum = AddScaled(sum, t, w);
    weights = hn::Add(weights, w);
  }
  const VF shift = hn::Sub(Luma(Scale3(sum, hn::Div(K(1.0f), weights))), centre_luma);
  return AddAll(c, hn::Mul(shift, K(amount)));
}

// 3. Colour noise reduction: chroma from a 3 x 3 box, luma kept.
template <bool kInside>
HWY_INLINE Rgb ColourNoiseReduction(const Sampler &sampler, const RowTaps<8> &taps, std::int64_t x0, float amount,
                                    Rgb c) {
  Rgb box = c;
  for (const RowTap &tap : taps.taps) box = Add3(box, sampler.Tap<kInside>(tap, x0));
  box = Scale3(box, K(1.0f / 9.0f));
  const Rgb smoothed = AddAll(Sub3(box, Splat(Luma(box))), Luma(c));
  return Mix3(c, smoothed, K(amount));
}

// 4. Dehaze: contrast about mid grey with a dark offset, then saturation by
// the same slope.
HWY_INLINE Rgb Dehaze(float dehaze, Rgb c) {
  const VF slope = K(1.0f + 0.35f * dehaze);
  const VF offset = K(kMidGrey - 0.03f * dehaze);
  c = {hn::MulAdd(hn::Sub(c.r, K(kMidGrey)), slope, offset), hn::MulAdd(hn::Sub(c.g, K(kMidGrey)), slope, offset),
       hn::MulAdd(hn::Sub(c.b, K(kMidGrey)), slope, offset)};
  return Mix3(Splat(Luma(Sat3(c))), c, slope);
}

// 5. Sharpening, optionally limited to edges.
template <bool kInside>
HWY_INLINE Rgb Sharpen(const Sampler &sampler, const RowTaps<4> &taps, std::int64_t x0, float sharpness, float masking,
                       Rgb c) {
  const Rgb sx1 = sampler.Tap<kInside>(taps.taps[0], x0);
  const Rgb sx0 = sampler.Tap<kInside>(taps.taps[1], x0);
  const Rgb sy1 = sampler.Tap<kInside>(taps.taps[2], x0);
  const Rgb sy0 = sampler.Tap<kInside>(taps.taps[3], x0);
  const Rgb blur = Scale3(Add3(Add3(sx1, sx0), Add3(sy1, sy0)), K(0.25f));
  VF amount = K(4.0f * sharpness);
  if (masking > 0.0f) {
    const VF gx = Luma(Sub3(sx1, sx0));
    const VF gy = Luma(Sub3(sy1, sy0));
    const VF edge = Smoothstep(0.03f, 0.18f, hn::Sqrt(hn::MulAdd(gx, gx, hn::Mul(gy, gy))));
    amount = hn::Mul(amount, Mix(K(1.0f), edge, K(masking)));
  }
  return AddScaled(c, Sub3(c, blur), amount);
}

template <bool kInside>
HWY_INLINE Rgb Mean4(const Sampler &sampler, const RowTaps<4> &t, std::int64_t x0) {
  Rgb sum = sampler.Tap<kInside>(t.taps[0], x0);
  for (std::size_t i = 1; i < 4; ++i) sum = Add3(sum, sampler.Tap<kInside>(t.taps[i], x0));
  return Scale3(sum, K(0.25f));
}

// 6. Texture: the difference from a small ring's mean.
template <bool kInside>
HWY_INLINE Rgb Texture(const Sampler &sampler, const RowTaps<4> &taps, std::int64_t x0, float texture, Rgb c) {
  return AddScaled(c, Sub3(c, Mean4<kInside>(sampler, taps, x0)), K(texture * 2.0f));
}

// 7. Clarity: the difference from a wider ring's mean, strongest in the
// midtones.
template <bool kInside>
HWY_INLINE Rgb Clarity(const Sampler &sampler, const RowTaps<4> &taps, std::int64_t x0, float clarity, Rgb c) {
  const Rgb mean = Mean4<kInside>(sampler, taps, x0);
  const VF w = MidtoneWeight(Luma(Sat3(c)), 1.0f);
  return AddScaled(c, Sub3(c, mean), hn::Mul(K(clarity * 1.2f), w));
}

// 8. Exposure and white balance; positive tint is magenta.
HWY_INLINE Rgb ExposureWhiteBalance(const RenderParams &p, Rgb c) {
  const float gain = 1.0f + p.exposure;
  return {hn::Mul(c.r, K(gain * (1.0f + p.temperature))), hn::Mul(c.g, K(gain * (1.0f - p.tint))),
          hn::Mul(c.b, K(gain * (1.0f - p.temperature)))};
}

// 9, 10. Shadows and highlights, whites and blacks: lifts by regions of one
// luminance, taken before either.
HWY_INLINE Rgb TonalRegions(const GradeSetup &s, Rgb c) {
  const RenderParams &p = s.p;
  const VF luma = Luma(Sat3(c));
  VF lift = hn::Zero(DF());
  if (s.shadows_highlights) {
    lift = hn::MulAdd(K(p.shadows), Smoothstep(kMidGrey, 0.0f, luma), lift);
    lift = hn::MulAdd(K(p.highlights), Smoothstep(kMidGrey, 1.0f, luma), lift);
  }
  if (s.whites_blacks) {
    lift = hn::MulAdd(K(p.whites), Smoothstep(kWhiteRegion, 1.0f, luma), lift);
    lift = hn::MulAdd(K(p.blacks), Smoothstep(kBlackRegion, 0.0f, luma), lift);
  }
  return AddAll(c, lift);
}

// 11. Parametric tone curve: four Gaussian bumps over luminance.
HWY_INLINE Rgb ToneCurve(const RenderParams &p, Rgb c) {
  const VF luma = Luma(Sat3(c));
  const float amounts[4] = {p.tone_highlights, p.tone_lights, p.tone_darks, p.tone_shadows};
  VF lift = hn::Zero(DF());
  for (int region = 0; region < 4; ++region) {
    if (amounts[region] == 0.0f) continue;
    const VF t = hn::Mul(hn::Sub(luma, K(kToneCentres[region])), K(1.0f / kToneWidth));
    lift = hn::MulAdd(K(amounts[region]), Exp(hn::Neg(hn::Mul(t, t))), lift);
  }
  return AddAll(c, lift);
}

// 12, 13. Contrast (slope 1 + contrast) and push/pull (slope
// 2^(k push_pull)): a slope about mid grey.
HWY_INLINE Rgb PivotAboutMidGrey(float slope, Rgb c) {
  const auto pivot = [&](VF v) { return hn::MulAdd(hn::Sub(v, K(kMidGrey)), K(slope), K(kMidGrey)); };
  return {pivot(c.r), pivot(c.g), pivot(c.b)};
}

// 14. Monochrome.
HWY_INLINE Rgb Monochrome(float amount, Rgb c) { return Mix3(c, Splat(Luma(Sat3(c))), K(amount)); }

// 15 without any HSL control: only the floor at 0.
HWY_INLINE Rgb FloorAtZero(Rgb c) {
  const VF zero = hn::Zero(DF());
  return {hn::Max(c.r, zero), hn::Max(c.g, zero), hn::Max(c.b, zero)};
}

// 16. Colour-grading wheels: shadow, midtone and highlight tints and lifts
// weighted by luminance, then the global ones.
HWY_INLINE Rgb ColourWheels(const RenderParams &p, const WheelTints &tints, Rgb c) {
  const VF luma = Luma(Sat3(c));
  const VF balance = Clamp01(hn::Add(luma, K(0.5f * p.split_balance)));
  const VF shadow_w = hn::Sub(K(1.0f), balance);
  const VF mid_w = MidtoneWeight(luma, 1.0f - 0.5f * p.split_blend);
  c = AddScaled(c, tints.shadow, hn::Mul(shadow_w, K(p.shadow_sat)));
  c = AddScaled(c, tints.mid, hn::Mul(mid_w, K(p.mid_sat)));
  c = AddScaled(c, tints.highlight, hn::Mul(balance, K(p.highlight_sat)));
  VF lift = hn::Mul(shadow_w, K(p.shadow_lum));
  lift = hn::MulAdd(mid_w, K(p.mid_lum), lift);
  lift = hn::MulAdd(balance, K(p.highlight_lum), lift);
  c = AddScaled(c, tints.global, K(p.global_sat));
  return AddAll(c, hn::Add(lift, K(p.global_lum)));
}

// 17. Vignette: darkening by the distance from the centre, between the
// frame's rectangle and a circle. `vy` is |2 uv.y - 1| of the row.
HWY_INLINE Rgb Vignette(const RenderParams &p, VF uv_x, VF vy, Rgb c) {
  const VF vx = hn::Mul(hn::Abs(hn::Sub(uv_x, K(0.5f))), K(2.0f));
  const VF square = hn::Max(vx, vy);
  const VF round = hn::Mul(hn::Sqrt(hn::MulAdd(vx, vx, hn::Mul(vy, vy))), K(0.70710678f));
  const VF distance = Mix(square, round, K(p.vignette_roundness));
  const float half = 0.5f * p.vignette_feather;
  const VF falloff = Smoothstep(p.vignette_midpoint - half, p.vignette_midpoint + half, distance);
  return Scale3(c, hn::NegMulAdd(K(p.vignette), falloff, K(1.0f)));
}

// The halation's glow: how far the source around a pixel rises above the
// white region, summed over the taps. It depends on the source alone, so
// the grade reads it from a plane made once per source.
template <bool kInside>
HWY_INLINE VF Glow(const Sampler &sampler, const RowTaps<8> &taps, std::int64_t x0) {
  VF glow = hn::Zero(DF());
  for (const RowTap &tap : taps.taps) {
    glow = hn::Add(glow, hn::Max(hn::Sub(Luma(Sat3(sampler.Tap<kInside>(tap, x0))), K(kWhiteRegion)), hn::Zero(DF())));
  }
  return glow;
}

// 18. Halation: a warm glow from bright source pixels around.
HWY_INLINE Rgb Halation(float halation, VF glow, Rgb c) {
  const VF amount = hn::Mul(glow, K(0.125f * halation * kHalationGain));
  const Rgb room = Sub3(Splat(K(1.0f)), Sat3(c));
  return {hn::MulAdd(amount, room.r, c.r), hn::MulAdd(hn::Mul(amount, K(0.28f)), room.g, c.g),
          hn::MulAdd(hn::Mul(amount, K(0.12f)), room.b, c.b)};
}

// 19. Film grain, strongest in the midtones; `noise` is the grain's fbm - 0.5.
HWY_INLINE Rgb Grain(float grain, const Rgb &noise, Rgb c) {
  const VF w = hn::Min(hn::Max(MidtoneWeight(Luma(Sat3(c)), 1.3f), K(0.15f)), K(1.0f));
  return AddScaled(c, noise, hn::Mul(w, K(grain * 2.4f)));
}

// 20. Chroma noise: one random colour per cell of grain_size pixels.
HWY_INLINE Rgb ChromaNoise(float amount, VF cell_x, VF cell_y, Rgb c) {
  const Rgb colour = CellColour(cell_x, cell_y);
  const VF k = K(amount);
  return {hn::MulAdd(hn::Sub(colour.r, K(0.5f)), k, c.r), hn::MulAdd(hn::Sub(colour.g, K(0.5f)), k, c.g),
          hn::MulAdd(hn::Sub(colour.b, K(0.5f)), k, c.b)};
}

// 21. Baseline render curve of RAW scenes: a power about 18% grey with an
// exponential shoulder above the knee.
HWY_INLINE Rgb BaseCurve(Rgb c) {
  const auto channel = [](VF x) {
    x = hn::Max(x, hn::Zero(DF()));
    const VF s = hn::Mul(K(kCurveGrey), Pow(hn::Mul(x, K(1.0f / kCurveGrey)), kCurveSlope));
    constexpr float kShoulder = 1.0f - kCurveKnee;
    const VF shoulder = hn::MulAdd(
        K(kShoulder), hn::Sub(K(1.0f), Exp(hn::Mul(hn::Sub(s, K(kCurveKnee)), K(-1.0f / kShoulder)))), K(kCurveKnee));
    return hn::IfThenElse(hn::Gt(s, K(kCurveKnee)), shoulder, s);
  };
  return {channel(c.r), channel(c.g), channel(c.b)};
}

// 22. Display encoding.
HWY_INLINE Rgb DisplayEncode(Rgb c) {
  return {LinearToSrgb(Clamp01(c.r)), LinearToSrgb(Clamp01(c.g)), LinearToSrgb(Clamp01(c.b))};
}

}  // namespace vornel::grade::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // VORNEL_CORE_GRADE_STAGES_INL_H_
