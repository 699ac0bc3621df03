// The grade kernel's rows for one SIMD target. The build compiles this file
// once per target it ships, each with VORNEL_SIMD_TARGET naming the target
// and HWY_DISABLED_TARGETS leaving only that target and the baseline, so the
// targets compile side by side instead of one after another in a single
// translation unit; grade_kernel.cpp dispatches among them.
// One block of pixels of one row at a time travels through all stages in
// registers; neighbour taps read the source's rows, widened to float planes
// in the worker's row cache, with constant offsets, so they are plain row
// loads except at the image edges. The stages themselves are in
// grade_stages-inl.h and grade_colour-inl.h.

// Multiplies and adds are never fused behind our back (the build compiles
// this file with -ffp-contract=off): fused multiply-adds are written out
// where they are wanted.

#ifndef VORNEL_SIMD_TARGET
#error "the build names the SIMD target this translation unit compiles"
#endif

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "core/grade_kernel_target.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <type_traits>

#include "core/grade_colour-inl.h"
#include "core/grade_kernel_decl-inl.h"
#include "core/grade_math-inl.h"
#include "core/grade_noise-inl.h"
#include "core/grade_sampling-inl.h"
#include "core/grade_stages-inl.h"
#include "core/grade_texels-inl.h"
#include "core/source_row_cache.h"
#include "gpu/half.h"

// foreach_target also passes through the baseline, which has a translation
// unit of its own.
#if HWY_TARGET == VORNEL_SIMD_TARGET
HWY_BEFORE_NAMESPACE();
namespace vornel::grade::HWY_NAMESPACE {

void GradeRowsImpl(const GradeSetup &s, const gpu::Texture &source, std::span<const float> glow, GradedRows target,
                   std::uint32_t begin, std::uint32_t end, GradeScratch &scratch, const ReachedBlocks *reached) {
  const DF d;
  const DI di;
  const std::size_t lanes = hn::Lanes(d);
  const RenderParams &p = s.p;
  const std::int64_t width = source.width();
  scratch.rows.reset(source.width(), rows_per_graded_row(s));
  const Sampler sampler{source, s, scratch.rows, width, source.height()};
  const auto lanes_i = static_cast<std::int64_t>(lanes);
  const auto lane_index = hn::Iota(di, 0);
  const StageConstants k(s);
  const MixerSlices mixer(p);
  GrainRow grain(scratch.grain, k.grain_aspect, k.grain_scale);

  TapReach reach;
  if (s.luminance_nr) reach.Include(s.luminance_nr_taps);
  if (s.color_nr) reach.Include(s.color_nr_taps);
  if (s.sharpen) reach.Include(s.sharpen_taps);
  if (s.texture) reach.Include(s.texture_taps);
  if (s.clarity) reach.Include(s.clarity_taps);

  const auto whole_row = static_cast<std::uint32_t>(width);
  for (std::uint32_t y = begin; y < end; ++y) {
    ReachedBlocks::Run run{0, whole_row};
    if (reached) {
      run = reached->run_from(y, 0);
      if (run.begin >= whole_row) continue;
    }
    sampler.StartRow();
    const RowTap centre = sampler.At({}, y);
    const RowTaps<8> nr_taps(sampler, s.luminance_nr_taps, y, s.luminance_nr);
    const RowTaps<8> cnr_taps(sampler, s.color_nr_taps, y, s.color_nr);
    const RowTaps<4> sharpen_taps(sampler, s.sharpen_taps, y, s.sharpen);
    const RowTaps<4> texture_taps(sampler, s.texture_taps, y, s.texture);
    const RowTaps<4> clarity_taps(sampler, s.clarity_taps, y, s.clarity);

    const float uv_y = (static_cast<float>(y) + 0.5f) * s.texel_y;
    const AberrationRows aberration_rows =
        s.aberration ? AberrationRowsAt(sampler, uv_y, p.aberration, y) : AberrationRows{centre, centre};
    const VF vignette_y = K(std::fabs(uv_y - 0.5f) * 2.0f);
    const VF chroma_cell_y = K(std::floor((static_cast<float>(y) + 0.5f) * k.chroma_cell));
    if (s.grain) {
      // The last block's lanes run past the row's end; the tables cover them.
      const std::int64_t last_lane = (width + lanes_i - 1) / lanes_i * lanes_i - 1;
      grain.Prepare(uv_y, 0.5f * s.texel_x, (static_cast<float>(last_lane) + 0.5f) * s.texel_x, width);
    }

    const HalfBits *alpha_row = source.row<HalfBits>(y);
    const float *glow_row = s.halation ? glow.data() + std::size_t{y} * source.width() : nullptr;
    HalfBits *out_row = target.row(y);

    const auto grade_block = [&](std::int64_t x0, auto inside) {
      constexpr bool kInside = decltype(inside)::value;
      const std::size_t count = std::min<std::size_t>(lanes, static_cast<std::size_t>(width - x0));
      const VF centre_x =
          hn::Add(hn::ConvertTo(d, hn::Add(lane_index, hn::Set(di, static_cast<std::int32_t>(x0)))), K(0.5f));
      const VF uv_x = hn::Mul(centre_x, K(s.texel_x));

      Rgb c = sampler.Tap<kInside>(centre, x0);
      // The aberration's shifted reads have no alpha of their own.
      const VF alpha = s.aberration ? K(1.0f) : LoadRgba16f(alpha_row + x0 * 4, count).a;
      if (s.aberration) c = Aberration(sampler, aberration_rows, uv_x, p.aberration, c);
      if (s.luminance_nr) c = LuminanceNoiseReduction<kInside>(sampler, nr_taps, x0, p.luminance_nr, k.nr_k, c);
      if (s.color_nr) c = ColourNoiseReduction<kInside>(sampler, cnr_taps, x0, p.color_nr, c);
      if (s.dehaze) c = Dehaze(p.dehaze, c);
      if (s.sharpen) c = Sharpen<kInside>(sampler, sharpen_taps, x0, p.sharpness, p.sharpen_masking, c);
      if (s.texture) c = Texture<kInside>(sampler, texture_taps, x0, p.texture_amt, c);
      if (s.clarity) c = Clarity<kInside>(sampler, clarity_taps, x0, p.clarity, c);
      if (s.exposure_wb) c = ExposureWhiteBalance(p, c);
      if (s.shadows_highlights || s.whites_blacks) c = TonalRegions(s, c);
      if (s.tone) c = ToneCurve(p, c);
      if (s.contrast) c = PivotAboutMidGrey(1.0f + p.contrast, c);
      if (s.push_pull) c = PivotAboutMidGrey(k.push_pull, c);
      if (s.monochrome) c = Monochrome(p.monochrome, c);
      c = s.hsl ? HslStage(s, mixer, c) : FloorAtZero(c);
      if (s.wheels) c = ColourWheels(p, k.tints, c);
      if (s.vignette) c = Vignette(p, uv_x, vignette_y, c);
      if (s.halation) c = Halation(p.halation, LoadFloats(glow_row + x0, count), c);
      if (s.grain) c = Grain(p.grain, grain.At(uv_x), c);
      if (s.chroma_noise) {
        c = ChromaNoise(p.chroma_noise, hn::Floor(hn::Mul(centre_x, K(k.chroma_cell))), chroma_cell_y, c);
      }
      if (s.base_curve) c = BaseCurve(c);
      StoreRgba16f(DisplayEncode(c), alpha, out_row + x0 * 4, count);
    };
    // Blocks start where a whole-row grade starts one, so each pixel takes
    // the same path and value either way.
    while (run.begin < whole_row) {
      for (std::int64_t x0 = run.begin / lanes_i * lanes_i; x0 < run.end; x0 += lanes_i) {
        if (reach.Inside(x0, lanes_i, width)) {
          grade_block(x0, std::true_type{});
        } else {
          grade_block(x0, std::false_type{});
        }
      }
      run = reached ? reached->run_from(y, run.end) : ReachedBlocks::Run{whole_row, whole_row};
    }
  }
}

void BuildGlowRowsImpl(const GradeSetup &s, const gpu::Texture &source, float *glow, std::uint32_t begin,
                       std::uint32_t end, SourceRowCache &rows) {
  const DF d;
  const std::size_t lanes = hn::Lanes(d);
  const auto lanes_i = static_cast<std::int64_t>(lanes);
  const std::int64_t width = source.width();
  rows.reset(source.width(), rows_per_glow_row(s));
  const Sampler sampler{source, s, rows, width, source.height()};
  TapReach reach;
  reach.Include(s.halation_taps);
  for (std::uint32_t y = begin; y < end; ++y) {
    sampler.StartRow();
    const RowTaps<8> taps(sampler, s.halation_taps, y);
    float *out = glow + std::size_t{y} * source.width();
    for (std::int64_t x0 = 0; x0 < width; x0 += lanes_i) {
      const VF value =
          reach.Inside(x0, lanes_i, width) ? Glow<true>(sampler, taps, x0) : Glow<false>(sampler, taps, x0);
      const std::size_t count = std::min<std::size_t>(lanes, static_cast<std::size_t>(width - x0));
      StoreFloats(value, out + x0, count);
    }
  }
}

}  // namespace vornel::grade::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // HWY_TARGET == VORNEL_SIMD_TARGET
