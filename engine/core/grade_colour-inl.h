// The grade's HSL stage, compiled once per SIMD target (included from the
// kernel after hwy/foreach_target.h): camera calibration, the colour mixer,
// hue, saturation and vibrance, in HSL of the display-encoded colour.

#if defined(VORNEL_CORE_GRADE_COLOUR_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef VORNEL_CORE_GRADE_COLOUR_INL_H_
#undef VORNEL_CORE_GRADE_COLOUR_INL_H_
#else
#define VORNEL_CORE_GRADE_COLOUR_INL_H_
#endif

#include <hwy/highway.h>

#include <cstdint>

#include "core/grade_math-inl.h"
#include "core/grade_setup.h"

HWY_BEFORE_NAMESPACE();
namespace vornel::grade::HWY_NAMESPACE {

// Mixer bands: (previous, centre, next) centres in degrees.
constexpr float kBands[8][3] = {{-60, 0, 30},    {0, 30, 60},     {30, 60, 120},   {60, 120, 180},
                                {120, 180, 240}, {180, 240, 270}, {240, 270, 300}, {270, 300, 360}};

// Colour-mixer weight of one band: 1 at its centre, falling to 0 at the
// neighbouring centres, so neighbours sum to 1 in between.
HWY_INLINE VF BandWeight(VF hue_degrees, const float (&band)[3]) {
  VF delta = hn::Sub(hue_degrees, K(band[1]));
  delta = hn::IfThenElse(hn::Gt(delta, K(180.0f)), hn::Sub(delta, K(360.0f)), delta);
  delta = hn::IfThenElse(hn::Lt(delta, K(-180.0f)), hn::Add(delta, K(360.0f)), delta);
  const VF inv_span =
      hn::IfThenElse(hn::Lt(delta, hn::Zero(DF())), K(1.0f / (band[1] - band[0])), K(1.0f / (band[2] - band[1])));
  const VF t = Clamp01(hn::Mul(hn::Abs(delta), inv_span));
  return hn::NegMulAdd(hn::Mul(t, t), hn::NegMulAdd(K(2.0f), t, K(3.0f)), K(1.0f));
}

// The colour mixer by 30-degree slices of hue. Every band centre sits on a
// slice edge, so a slice lies between two neighbouring centres, where only
// those two bands weigh in and their weights sum to 1: per slice, the lower
// centre, 1 / the distance to the upper one, and per control the lower
// band's value and the step to the upper band's.
struct MixerSlices {
  static constexpr int kSlices = 12;
  // 16 entries each, as a register table.
  float start[16]{}, inv_span[16]{};
  float hue[16]{}, hue_step[16]{}, sat[16]{}, sat_step[16]{}, lum[16]{}, lum_step[16]{};

  explicit MixerSlices(const RenderParams &p) {
    for (int slice = 0; slice < kSlices; ++slice) {
      int band = 0;
      while (kBands[band][2] <= 30.0f * static_cast<float>(slice)) ++band;
      const int upper = (band + 1) % 8;
      start[slice] = kBands[band][1];
      inv_span[slice] = 1.0f / (kBands[band][2] - kBands[band][1]);
      hue[slice] = p.hsl_hue[band];
      hue_step[slice] = p.hsl_hue[upper] - p.hsl_hue[band];
      sat[slice] = p.hsl_sat[band];
      sat_step[slice] = p.hsl_sat[upper] - p.hsl_sat[band];
      lum[slice] = p.hsl_lum[band];
      lum_step[slice] = p.hsl_lum[upper] - p.hsl_lum[band];
    }
  }
};

struct MixerChange {
  VF hue, sat, lum;
};

// The mixer's hue shift (degrees), saturation and lightness changes at a hue
// in degrees.
HWY_INLINE MixerChange MixerAt(const GradeSetup &s, const MixerSlices &slices, VF hue_degrees) {
  if constexpr (kRegisterTables) {
    const DI di;
    const VF slice = hn::Min(hn::Floor(hn::Mul(hue_degrees, K(1.0f / 30.0f))), K(MixerSlices::kSlices - 1));
    const auto index = hn::ConvertTo(di, hn::Max(slice, hn::Zero(DF())));
    const VF t =
        Clamp01(hn::Mul(hn::Sub(hue_degrees, Lookup16(slices.start, index)), Lookup16(slices.inv_span, index)));
    const VF upper = Smooth01(t);
    return {hn::MulAdd(Lookup16(slices.hue_step, index), upper, Lookup16(slices.hue, index)),
            hn::MulAdd(Lookup16(slices.sat_step, index), upper, Lookup16(slices.sat, index)),
            hn::MulAdd(Lookup16(slices.lum_step, index), upper, Lookup16(slices.lum, index))};
  } else {
    const RenderParams &p = s.p;
    MixerChange change{hn::Zero(DF()), hn::Zero(DF()), hn::Zero(DF())};
    for (int band = 0; band < 8; ++band) {
      if ((s.mixer_bands & (1u << band)) == 0) continue;
      const VF w = BandWeight(hue_degrees, kBands[band]);
      change.hue = hn::MulAdd(w, K(p.hsl_hue[band]), change.hue);
      change.sat = hn::MulAdd(w, K(p.hsl_sat[band]), change.sat);
      change.lum = hn::MulAdd(w, K(p.hsl_lum[band]), change.lum);
    }
    return change;
  }
}

HWY_INLINE Rgb HslStage(const GradeSetup &s, const MixerSlices &slices, Rgb c) {
  const RenderParams &p = s.p;
  const VF peak = hn::Max(hn::Max(c.r, c.g), hn::Max(c.b, K(1.0f)));
  const VF inv_peak = Reciprocal(peak);
  const Rgb display = {LinearToSrgb(Clamp01(hn::Mul(c.r, inv_peak))), LinearToSrgb(Clamp01(hn::Mul(c.g, inv_peak))),
                       LinearToSrgb(Clamp01(hn::Mul(c.b, inv_peak)))};
  Hsl hsl = RgbToHsl(display);

  if (s.calibration) {
    const VF hd = hn::Mul(hsl.h, K(360.0f));
    VF dr = hn::Abs(hd);
    dr = hn::Min(dr, hn::Sub(K(360.0f), dr));
    const VF wr = hn::Max(hn::Zero(DF()), hn::NegMulAdd(dr, K(1.0f / 120.0f), K(1.0f)));
    const VF wg = hn::Max(hn::Zero(DF()), hn::NegMulAdd(hn::Abs(hn::Sub(hd, K(120.0f))), K(1.0f / 120.0f), K(1.0f)));
    const VF wb = hn::Max(hn::Zero(DF()), hn::NegMulAdd(hn::Abs(hn::Sub(hd, K(240.0f))), K(1.0f / 120.0f), K(1.0f)));
    const VF shift =
        hn::MulAdd(wr, K(p.cal_red_hue), hn::MulAdd(wg, K(p.cal_green_hue), hn::Mul(wb, K(p.cal_blue_hue))));
    hsl.h = Fract(hn::MulAdd(shift, K(1.0f / 360.0f), hsl.h));
    const VF gain = hn::Add(
        K(1.0f), hn::MulAdd(wr, K(p.cal_red_sat), hn::MulAdd(wg, K(p.cal_green_sat), hn::Mul(wb, K(p.cal_blue_sat)))));
    hsl.s = Clamp01(hn::Mul(hsl.s, gain));
  }

  if (s.mixer_bands != 0) {
    const VF chroma_gate = Smoothstep(0.0f, 0.1f, hsl.s);
    const MixerChange change = MixerAt(s, slices, hn::Mul(hsl.h, K(360.0f)));
    hsl.h = Fract(hn::MulAdd(change.hue, K(1.0f / 360.0f), hsl.h));
    hsl.s = Clamp01(hn::MulAdd(hsl.s, change.sat, hsl.s));
    hsl.l = Clamp01(hn::MulAdd(hn::Mul(change.lum, K(0.25f)), chroma_gate, hsl.l));
  }

  if (p.hue != 0.0f) hsl.h = Fract(hn::Add(hsl.h, K(p.hue)));
  VF sat = hn::Mul(hsl.s, K(p.sat_mul));
  sat = hn::MulAdd(K(p.vibrance), hn::Sub(K(1.0f), sat), sat);
  hsl.s = Clamp01(sat);

  const Rgb back = HslToRgb(hsl);
  return {hn::Mul(SrgbToLinear(back.r), peak), hn::Mul(SrgbToLinear(back.g), peak),
          hn::Mul(SrgbToLinear(back.b), peak)};
}

}  // namespace vornel::grade::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // VORNEL_CORE_GRADE_COLOUR_INL_H_
