// How the grade kernel reads its source, compiled once per SIMD target
// (included from the kernel after hwy/foreach_target.h): the linear sampler
// over the source's rows widened to float planes, at constant tap offsets,
// per-lane columns for the aberration, and the roll-off every read of a RAW
// scene goes through.

#if defined(VORNEL_CORE_GRADE_SAMPLING_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef VORNEL_CORE_GRADE_SAMPLING_INL_H_
#undef VORNEL_CORE_GRADE_SAMPLING_INL_H_
#else
#define VORNEL_CORE_GRADE_SAMPLING_INL_H_
#endif

#include <hwy/highway.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "core/grade_math-inl.h"
#include "core/grade_setup.h"
#include "core/grade_texels-inl.h"
#include "core/source_row_cache.h"
#include "gpu/half.h"
#include "gpu/sampler.h"
#include "gpu/texture.h"

HWY_BEFORE_NAMESPACE();
namespace vornel::grade::HWY_NAMESPACE {

// The roll-off of a balanced colour: floors at 0, and above white compresses
// the peak toward the ceiling and pulls the other channels toward it.
HWY_INLINE Rgb Rolloff(Rgb p, float shoulder, float width) {
  const DF d;
  const VF zero = hn::Zero(d);
  p = {hn::IfThenElseZero(hn::Gt(p.r, zero), p.r), hn::IfThenElseZero(hn::Gt(p.g, zero), p.g),
       hn::IfThenElseZero(hn::Gt(p.b, zero), p.b)};
  const VF peak = hn::Max(p.r, hn::Max(p.g, p.b));
  const auto above = hn::Gt(peak, K(1.0f));
  if (hn::AllFalse(d, above)) return p;
  const VF over = hn::Sub(peak, K(1.0f));
  const VF compressed = hn::MulAdd(K(shoulder), hn::Sub(K(1.0f), Exp(hn::Mul(over, K(-1.0f / shoulder)))), K(1.0f));
  const VF x = hn::Mul(over, K(1.0f / width));
  const VF toward_white = hn::Sub(K(1.0f), Exp(hn::Neg(hn::Mul(x, x))));
  const VF inv_peak = hn::Div(K(1.0f), hn::IfThenElse(above, peak, K(1.0f)));
  const auto channel = [&](VF v) {
    const VF share = hn::Mul(v, inv_peak);
    const VF rolled = hn::Mul(compressed, hn::MulAdd(toward_white, hn::Sub(K(1.0f), share), share));
    return hn::IfThenElse(above, rolled, v);
  };
  return {channel(p.r), channel(p.g), channel(p.b)};
}

// Per lane, the linear blend of row[first] and row[first + 1] by fx, where
// `first` rises along the lanes by about one per lane (columns of a slightly
// scaled row). Reads a window of the row when the columns fit in one, and
// gathers edge-clamped columns otherwise.
HWY_INLINE VF BlendColumns(const float *row, std::int64_t width, hn::Vec<DI> first, VF fx) {
  const DF d;
  const DI di;
  const auto lanes = static_cast<std::int32_t>(hn::Lanes(d));
  const std::int64_t base = hn::GetLane(first);
  const auto rel = hn::Sub(first, hn::Set(di, static_cast<std::int32_t>(base)));
  if (base >= 0 && base + 2 * lanes <= width && hn::AllTrue(di, hn::Lt(rel, hn::Set(di, 2 * lanes - 1)))) {
    return Mix(WindowLookup(row + base, rel), WindowLookup(row + base, hn::Add(rel, hn::Set(di, 1))), fx);
  }
  const auto last = hn::Set(di, static_cast<std::int32_t>(width - 1));
  const auto left = hn::Min(hn::Max(first, hn::Zero(di)), last);
  const auto right = hn::Min(hn::Max(hn::Add(first, hn::Set(di, 1)), hn::Zero(di)), last);
  return Mix(hn::GatherIndex(d, row, left), hn::GatherIndex(d, row, right), fx);
}

// One tap's rows for the current output row: the two rows the linear sampler
// blends (clamped to the image) in each plane, and the horizontal offset.
struct RowTap {
  const float *rows[2][3];
  std::int64_t dx;
  float fx;
  float fy;
};

// Samples the source through a worker's row cache. The cache holds a row as
// float planes with the white-balance matrix already applied when it is on.
// The matrix is linear, so sampling those planes gives the matrix applied to
// the sampled source, as the grade defines it; the floor and the roll-off,
// which are not linear, still run on every tap.
struct Sampler {
  const gpu::Texture &source;
  const GradeSetup &s;
  SourceRowCache &rows;
  std::int64_t width;
  std::uint32_t height;

  // The taps of each output row are taken after this, so that the rows of
  // the one before may give way.
  void StartRow() const { rows.next_output_row(); }

  RowTap At(const TapOffset &tap, std::uint32_t y) const {
    const gpu::LinearTaps v = gpu::linear_taps_at_texel(static_cast<double>(y) + tap.dy + tap.fy, height);
    RowTap out{};
    CachedRow(v.first, out.rows[0]);
    // A tap on a whole row never reads the next one.
    if (v.weight == 0.0f) {
      std::copy_n(out.rows[0], 3, out.rows[1]);
    } else {
      CachedRow(v.second, out.rows[1]);
    }
    out.dx = tap.dx;
    out.fx = tap.fx;
    out.fy = v.weight;
    return out;
  }

  void CachedRow(std::int64_t y, const float *planes[3]) const {
    const SourceRowCache::Slot slot = rows.find(y);
    if (slot.empty) Widen(source.row<HalfBits>(static_cast<std::uint32_t>(y)), slot.planes);
    std::copy_n(slot.planes, 3, planes);
  }

  // One source row into float planes, balanced when the matrix is on.
  void Widen(const HalfBits *texels, float *const planes[3]) const {
    const std::int64_t lanes = static_cast<std::int64_t>(hn::Lanes(DF()));
    for (std::int64_t x0 = 0; x0 < width; x0 += lanes) {
      const auto count = static_cast<std::size_t>(std::min(lanes, width - x0));
      Rgb c = LoadRgba16f(texels + x0 * 4, count).rgb;
      if (s.scene_wb) {
        const auto row = [&](int m) {
          return hn::Add(hn::Add(hn::Mul(K(s.wb[m]), c.r), hn::Mul(K(s.wb[m + 1]), c.g)), hn::Mul(K(s.wb[m + 2]), c.b));
        };
        c = {row(0), row(4), row(8)};
      }
      StoreFloats(c.r, planes[0] + x0, count);
      StoreFloats(c.g, planes[1] + x0, count);
      StoreFloats(c.b, planes[2] + x0, count);
    }
  }

  // Lanes x .. x + N - 1 of a row, edge texels repeated beyond the image.
  // Blocks whose taps all land inside the row (kInside) skip the clamping.
  template <bool kInside>
  HWY_INLINE VF Load(const float *row, std::int64_t x) const {
    const DF d;
    if (kInside || (x >= 0 && x + static_cast<std::int64_t>(hn::Lanes(d)) <= width)) return hn::LoadU(d, row + x);
    const DI di;
    const auto index = hn::Min(hn::Max(hn::Iota(di, static_cast<std::int32_t>(x)), hn::Zero(di)),
                               hn::Set(di, static_cast<std::int32_t>(width - 1)));
    return hn::GatherIndex(d, row, index);
  }

  template <bool kInside>
  HWY_INLINE VF SampleRow(const float *row, std::int64_t x, float fx) const {
    const VF first = Load<kInside>(row, x);
    if (fx == 0.0f) return first;
    return Mix(first, Load<kInside>(row, x + 1), K(fx));
  }

  template <bool kInside>
  HWY_INLINE VF SamplePlane(const RowTap &t, int plane, std::int64_t x0) const {
    const VF top = SampleRow<kInside>(t.rows[0][plane], x0 + t.dx, t.fx);
    if (t.fy == 0.0f) return top;
    return Mix(top, SampleRow<kInside>(t.rows[1][plane], x0 + t.dx, t.fx), K(t.fy));
  }

  // The sampled source, balanced and rolled off for RAW scenes.
  HWY_INLINE Rgb Source(Rgb sampled) const {
    return s.scene_wb ? Rolloff(sampled, s.rolloff_shoulder, s.rolloff_width) : sampled;
  }

  template <bool kInside>
  HWY_INLINE Rgb Tap(const RowTap &t, std::int64_t x0) const {
    return Source({SamplePlane<kInside>(t, 0, x0), SamplePlane<kInside>(t, 1, x0), SamplePlane<kInside>(t, 2, x0)});
  }

  // A tap at per-lane texel columns (aberration), on the rows of `t`.
  HWY_INLINE VF ColumnsPlane(const RowTap &t, int plane, hn::Vec<DI> first, VF fx) const {
    const VF top = BlendColumns(t.rows[0][plane], width, first, fx);
    if (t.fy == 0.0f) return top;
    return Mix(top, BlendColumns(t.rows[1][plane], width, first, fx), K(t.fy));
  }
};

// The taps of one stage for an output row; a stage that is off reads none.
template <std::size_t Count>
struct RowTaps {
  std::array<RowTap, Count> taps{};
  RowTaps(const Sampler &sampler, const std::array<TapOffset, Count> &offsets, std::uint32_t y, bool used = true) {
    if (!used) return;
    for (std::size_t i = 0; i < Count; ++i) taps[i] = sampler.At(offsets[i], y);
  }
};

// How far left and right of a block its taps read, in texels, the linear
// sampler's second column included. A block with every tap inside the row
// reads without clamping.
struct TapReach {
  std::int64_t left = 0;
  std::int64_t right = 0;

  template <std::size_t Count>
  void Include(const std::array<TapOffset, Count> &taps) {
    for (const TapOffset &tap : taps) {
      left = std::min<std::int64_t>(left, tap.dx);
      right = std::max<std::int64_t>(right, std::int64_t{tap.dx} + 1);
    }
  }

  bool Inside(std::int64_t x0, std::int64_t lanes, std::int64_t width) const {
    return x0 + left >= 0 && x0 + lanes + right <= width;
  }
};

}  // namespace vornel::grade::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // VORNEL_CORE_GRADE_SAMPLING_INL_H_
