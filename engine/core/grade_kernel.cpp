// The grade kernel, compiled for every SIMD target Highway knows and chosen at
// run time. One block of pixels of one row at a time travels through all
// stages in registers; neighbour taps read the float sampling planes with
// constant offsets, so they are plain row loads except at the image edges.

// Multiplies and adds are never fused behind our back (the build compiles
// this file with -ffp-contract=off): fused multiply-adds are written out
// where they are wanted.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "core/grade_kernel.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

#include "core/grade_kernel.h"
#include "core/grade_math-inl.h"
#include "gpu/half.h"
#include "gpu/sampler.h"

HWY_BEFORE_NAMESPACE();
namespace vornel::grade::HWY_NAMESPACE {
namespace {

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

// Mixer bands: (previous, centre, next) centres in degrees.
constexpr float kBands[8][3] = {{-60, 0, 30},    {0, 30, 60},     {30, 60, 120},   {60, 120, 180},
                                {120, 180, 240}, {180, 240, 270}, {240, 270, 300}, {270, 300, 360}};

HWY_INLINE Rgb Add3(const Rgb& a, const Rgb& b) { return {hn::Add(a.r, b.r), hn::Add(a.g, b.g), hn::Add(a.b, b.b)}; }
HWY_INLINE Rgb Sub3(const Rgb& a, const Rgb& b) { return {hn::Sub(a.r, b.r), hn::Sub(a.g, b.g), hn::Sub(a.b, b.b)}; }
HWY_INLINE Rgb Scale3(const Rgb& a, VF k) { return {hn::Mul(a.r, k), hn::Mul(a.g, k), hn::Mul(a.b, k)}; }
HWY_INLINE Rgb AddAll(const Rgb& a, VF k) { return {hn::Add(a.r, k), hn::Add(a.g, k), hn::Add(a.b, k)}; }
// a + b * k
HWY_INLINE Rgb AddScaled(const Rgb& a, const Rgb& b, VF k) {
  return {hn::MulAdd(b.r, k, a.r), hn::MulAdd(b.g, k, a.g), hn::MulAdd(b.b, k, a.b)};
}
HWY_INLINE Rgb Splat(VF v) { return {v, v, v}; }
HWY_INLINE Rgb Mix3(const Rgb& a, const Rgb& b, VF t) { return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t)}; }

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
HWY_INLINE VF BlendColumns(const float* row, std::int64_t width, hn::Vec<DI> first, VF fx) {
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
  const float* rows[2][3];
  std::int64_t dx;
  float fx;
  float fy;
};

struct Sampler {
  const SamplingPlanes& planes;
  const GradeSetup& s;
  std::int64_t width;

  RowTap At(const TapOffset& tap, std::uint32_t y) const {
    const gpu::LinearTaps v = gpu::linear_taps_at_texel(static_cast<double>(y) + tap.dy + tap.fy, planes.height);
    RowTap out{};
    const std::int64_t ys[2] = {v.first, v.second};
    for (int i = 0; i < 2; ++i) {
      const std::size_t offset = static_cast<std::size_t>(ys[i]) * planes.width;
      out.rows[i][0] = planes.r.data() + offset;
      out.rows[i][1] = planes.g.data() + offset;
      out.rows[i][2] = planes.b.data() + offset;
    }
    out.dx = tap.dx;
    out.fx = tap.fx;
    out.fy = v.weight;
    return out;
  }

  // Lanes x .. x + N - 1 of a row, edge texels repeated beyond the image.
  // Blocks whose taps all land inside the row (kInside) skip the clamping.
  template <bool kInside>
  HWY_INLINE VF Load(const float* row, std::int64_t x) const {
    const DF d;
    if (kInside || (x >= 0 && x + static_cast<std::int64_t>(hn::Lanes(d)) <= width)) return hn::LoadU(d, row + x);
    const DI di;
    const auto index = hn::Min(hn::Max(hn::Iota(di, static_cast<std::int32_t>(x)), hn::Zero(di)),
                               hn::Set(di, static_cast<std::int32_t>(width - 1)));
    return hn::GatherIndex(d, row, index);
  }

  template <bool kInside>
  HWY_INLINE VF SampleRow(const float* row, std::int64_t x, float fx) const {
    const VF first = Load<kInside>(row, x);
    if (fx == 0.0f) return first;
    return Mix(first, Load<kInside>(row, x + 1), K(fx));
  }

  template <bool kInside>
  HWY_INLINE VF SamplePlane(const RowTap& t, int plane, std::int64_t x0) const {
    const VF top = SampleRow<kInside>(t.rows[0][plane], x0 + t.dx, t.fx);
    if (t.fy == 0.0f) return top;
    return Mix(top, SampleRow<kInside>(t.rows[1][plane], x0 + t.dx, t.fx), K(t.fy));
  }

  // src_rgb: the sampled source, balanced and rolled off for RAW scenes.
  HWY_INLINE Rgb Source(Rgb sampled) const {
    return s.scene_wb ? Rolloff(sampled, s.rolloff_shoulder, s.rolloff_width) : sampled;
  }

  template <bool kInside>
  HWY_INLINE Rgb Tap(const RowTap& t, std::int64_t x0) const {
    return Source({SamplePlane<kInside>(t, 0, x0), SamplePlane<kInside>(t, 1, x0), SamplePlane<kInside>(t, 2, x0)});
  }

  // A tap at per-lane texel columns (aberration), on the rows of `t`.
  HWY_INLINE VF ColumnsPlane(const RowTap& t, int plane, hn::Vec<DI> first, VF fx) const {
    const VF top = BlendColumns(t.rows[0][plane], width, first, fx);
    if (t.fy == 0.0f) return top;
    return Mix(top, BlendColumns(t.rows[1][plane], width, first, fx), K(t.fy));
  }
};

template <std::size_t Count>
struct RowTaps {
  std::array<RowTap, Count> taps;
  RowTaps(const Sampler& sampler, const std::array<TapOffset, Count>& offsets, std::uint32_t y) {
    for (std::size_t i = 0; i < Count; ++i) taps[i] = sampler.At(offsets[i], y);
  }
};

template <bool kInside>
HWY_INLINE Rgb Mean4(const Sampler& sampler, const RowTaps<4>& t, std::int64_t x0) {
  Rgb sum = sampler.Tap<kInside>(t.taps[0], x0);
  for (std::size_t i = 1; i < 4; ++i) sum = Add3(sum, sampler.Tap<kInside>(t.taps[i], x0));
  return Scale3(sum, K(0.25f));
}

// How far left and right of a block its taps read, in texels, the linear
// sampler's second column included. A block with every tap inside the row
// reads without clamping.
struct TapReach {
  std::int64_t left = 0;
  std::int64_t right = 0;

  template <std::size_t Count>
  void Include(const std::array<TapOffset, Count>& taps) {
    for (const TapOffset& tap : taps) {
      left = std::min<std::int64_t>(left, tap.dx);
      right = std::max<std::int64_t>(right, std::int64_t{tap.dx} + 1);
    }
  }

  bool Inside(std::int64_t x0, std::int64_t lanes, std::int64_t width) const {
    return x0 + left >= 0 && x0 + lanes + right <= width;
  }
};

// The halation's glow: how far the source around a pixel rises above the
// white region, summed over the taps. It depends on the source alone, so
// the grade reads it from a plane made once per source.
template <bool kInside>
HWY_INLINE VF Glow(const Sampler& sampler, const RowTaps<8>& taps, std::int64_t x0) {
  VF glow = hn::Zero(DF());
  for (const RowTap& tap : taps.taps) {
    glow = hn::Add(glow, hn::Max(hn::Sub(Luma(Sat3(sampler.Tap<kInside>(tap, x0))), K(kWhiteRegion)), hn::Zero(DF())));
  }
  return glow;
}

// 1 at mid grey, falling to 0 at the far end of 0..1.
HWY_INLINE VF MidtoneWeight(VF luma, float falloff) {
  return Clamp01(hn::NegMulAdd(hn::Abs(hn::Sub(luma, K(kMidGrey))), K(falloff / kMidSpan), K(1.0f)));
}

HWY_INLINE VF Smooth01(VF f) { return hn::Mul(hn::Mul(f, f), hn::NegMulAdd(K(2.0f), f, K(3.0f))); }

HWY_INLINE VF LatticeHash(VF x, VF y) { return Hash(x, y, 12.9898f, 78.233f, 43758.5453f); }

HWY_INLINE VF ValueNoise(VF px, VF py) {
  const VF ix = hn::Floor(px);
  const VF iy = hn::Floor(py);
  const VF wx = Smooth01(hn::Sub(px, ix));
  const VF wy = Smooth01(hn::Sub(py, iy));
  const VF ix1 = hn::Add(ix, K(1.0f));
  const VF iy1 = hn::Add(iy, K(1.0f));
  return Mix(Mix(LatticeHash(ix, iy), LatticeHash(ix1, iy), wx), Mix(LatticeHash(ix, iy1), LatticeHash(ix1, iy1), wx),
             wy);
}

// The grain's three octaves and, per channel, the offset of its noise field.
constexpr float kOctaveFrequency[3] = {1.0f, 2.03f, 2.03f * 2.03f};
constexpr float kOctaveAmplitude[3] = {0.5f, 0.25f, 0.125f};
constexpr float kGrainOffset[3][2] = {{0.0f, 0.0f}, {37.0f, 17.0f}, {-23.0f, 53.0f}};

// Value noise of one octave of one channel along one row. Every pixel of the
// row lies between the same two lattice rows, so the lattice hashes blended
// by the vertical weight are tabulated once per row and a pixel blends two
// entries. Rows whose lattice is much finer than the pixels (tiny images)
// evaluate the noise per pixel instead.
class NoiseRow {
 public:
  void Prepare(float py, float first_px, float last_px, std::int64_t width) {
    py_ = py;
    const float first = std::floor(first_px);
    const std::int64_t entries = static_cast<std::int64_t>(std::floor(last_px) - first) + 2;
    tabulated_ = entries <= 2 * width + 2;
    if (!tabulated_) return;
    const DF d;
    const std::size_t lanes = hn::Lanes(d);
    const VF vpy = K(py);
    const VF iy = hn::Floor(vpy);
    const VF wy = Smooth01(hn::Sub(vpy, iy));
    const float lattice_row = hn::GetLane(iy);
    // Rows of one band usually share their lattice rows (the lattice is
    // coarser than the pixels), so the hashes of the two lattice rows are
    // kept and only the vertical blend is redone.
    const bool same_columns = first == first_ && entries == entries_;
    if (!same_columns || lattice_row != lattice_row_) {
      const std::size_t size = static_cast<std::size_t>(entries) + 3 * lanes + 1;
      if (same_columns && lattice_row == lattice_row_ + 1.0f) {
        std::swap(upper_, lower_);
      } else {
        upper_.resize(size);
        HashRow(first, entries, iy, upper_);
      }
      lower_.resize(size);
      HashRow(first, entries, hn::Add(iy, K(1.0f)), lower_);
      table_.resize(size);
      steps_.resize(size);
      first_ = first;
      entries_ = entries;
      lattice_row_ = lattice_row;
    }
    last_index_ = static_cast<std::int32_t>(entries);
    const auto count = static_cast<std::size_t>(entries);
    for (std::size_t k = 0; k < count; k += lanes) {
      hn::StoreU(Mix(hn::LoadU(d, upper_.data() + k), hn::LoadU(d, lower_.data() + k), wy), d, table_.data() + k);
    }
    for (std::size_t k = 0; k < count; k += lanes) {
      hn::StoreU(hn::Sub(hn::LoadU(d, table_.data() + k + 1), hn::LoadU(d, table_.data() + k)), d, steps_.data() + k);
    }
    // The lanes of a block span about step * (N - 1) lattice columns; when
    // their pairs of entries fit in 2N from the first lane's, two register
    // permutations replace a gather.
    const float step = (last_px - first_px) / static_cast<float>(std::max<std::int64_t>(width - 1, 1));
    windowed_ = step * static_cast<float>(lanes - 1) + 3.0f <= static_cast<float>(2 * lanes - 1);
  }

  // The noise at the pixels' lattice x: the row's entry left of each pixel
  // and the step to the next, blended by the smoothed fraction.
  HWY_INLINE VF At(VF px) const {
    if (!tabulated_) return ValueNoise(px, K(py_));
    const DF d;
    const DI di;
    const VF ix = hn::Floor(px);
    const auto index =
        hn::Min(hn::Max(hn::ConvertTo(di, hn::Sub(ix, K(first_))), hn::Zero(di)), hn::Set(di, last_index_));
    const VF weight = Smooth01(hn::Sub(px, ix));
    if (windowed_) {
      const std::int32_t base = hn::GetLane(index);
      const auto rel = hn::Sub(index, hn::Set(di, base));
      return hn::MulAdd(WindowLookup(steps_.data() + base, rel), weight, WindowLookup(table_.data() + base, rel));
    }
    return hn::MulAdd(hn::GatherIndex(d, steps_.data(), index), weight, hn::GatherIndex(d, table_.data(), index));
  }

 private:
  static void HashRow(float first, std::int64_t entries, VF iy, std::vector<float>& out) {
    const DF d;
    const DI di;
    const auto lane_index = hn::Iota(di, 0);
    for (std::int64_t k = 0; k < entries; k += static_cast<std::int64_t>(hn::Lanes(d))) {
      const auto column = hn::Add(lane_index, hn::Set(di, static_cast<std::int32_t>(k)));
      hn::StoreU(LatticeHash(hn::Add(K(first), hn::ConvertTo(d, column)), iy), d, out.data() + k);
    }
  }

  float py_ = 0;
  float first_ = 0;
  std::int64_t entries_ = -1;
  float lattice_row_ = 0;
  std::int32_t last_index_ = 0;
  bool tabulated_ = false;
  bool windowed_ = false;
  // table_[i]: the lattice row's entry i blended toward the next lattice row;
  // steps_[i]: table_[i + 1] - table_[i].
  std::vector<float> upper_, lower_, table_, steps_;
};

// fbm of the grain for the three channels of one row.
class GrainRow {
 public:
  void Prepare(float uv_y, float uv_x_first, float uv_x_last, float aspect, float scale, std::int64_t width) {
    aspect_ = aspect;
    scale_ = scale;
    for (int channel = 0; channel < 3; ++channel) {
      for (int octave = 0; octave < 3; ++octave) {
        const float f = kOctaveFrequency[octave];
        const float py = (uv_y * scale + kGrainOffset[channel][1]) * f;
        const float first = (uv_x_first * aspect * scale + kGrainOffset[channel][0]) * f;
        const float last = (uv_x_last * aspect * scale + kGrainOffset[channel][0]) * f;
        rows_[channel][octave].Prepare(py, first, last, width);
      }
    }
  }

  // fbm(p) - 0.5 per channel at the pixels' uv.x.
  HWY_INLINE Rgb At(VF uv_x) const {
    const VF px = hn::Mul(hn::Mul(uv_x, K(aspect_)), K(scale_));
    VF out[3];
    for (int channel = 0; channel < 3; ++channel) {
      const VF pc = hn::Add(px, K(kGrainOffset[channel][0]));
      VF sum = hn::Zero(DF());
      for (int octave = 0; octave < 3; ++octave) {
        const VF noise = rows_[channel][octave].At(hn::Mul(pc, K(kOctaveFrequency[octave])));
        sum = hn::MulAdd(K(kOctaveAmplitude[octave]), noise, sum);
      }
      out[channel] = hn::MulAdd(sum, K(1.0f / 0.875f), K(-0.5f));
    }
    return {out[0], out[1], out[2]};
  }

 private:
  float aspect_ = 0;
  float scale_ = 0;
  NoiseRow rows_[3][3];
};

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

  explicit MixerSlices(const RenderParams& p) {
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
HWY_INLINE MixerChange MixerAt(const GradeSetup& s, const MixerSlices& slices, VF hue_degrees) {
  if constexpr (kRegisterTables) {
    const DI di;
    const VF slice = hn::Min(hn::Floor(hn::Mul(hue_degrees, K(1.0f / 30.0f))), K(MixerSlices::kSlices - 1));
    const auto index = hn::ConvertTo(di, hn::Max(slice, hn::Zero(DF())));
    const VF t = Clamp01(hn::Mul(hn::Sub(hue_degrees, Lookup16(slices.start, index)), Lookup16(slices.inv_span, index)));
    const VF upper = Smooth01(t);
    return {hn::MulAdd(Lookup16(slices.hue_step, index), upper, Lookup16(slices.hue, index)),
            hn::MulAdd(Lookup16(slices.sat_step, index), upper, Lookup16(slices.sat, index)),
            hn::MulAdd(Lookup16(slices.lum_step, index), upper, Lookup16(slices.lum, index))};
  } else {
    const RenderParams& p = s.p;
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

HWY_INLINE Rgb HslStage(const GradeSetup& s, const MixerSlices& slices, Rgb c) {
  const RenderParams& p = s.p;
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
    const VF shift = hn::MulAdd(wr, K(p.cal_red_hue), hn::MulAdd(wg, K(p.cal_green_hue), hn::Mul(wb, K(p.cal_blue_hue))));
    hsl.h = Fract(hn::MulAdd(shift, K(1.0f / 360.0f), hsl.h));
    const VF gain = hn::Add(K(1.0f), hn::MulAdd(wr, K(p.cal_red_sat),
                                                hn::MulAdd(wg, K(p.cal_green_sat), hn::Mul(wb, K(p.cal_blue_sat)))));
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

// The colour-grading tints, hsl_to_rgb(hue, 1, 0.5) - 0.5 per wheel.
struct WheelTints {
  Rgb shadow, mid, highlight, global;
};

HWY_INLINE Rgb Tint(float hue_degrees) {
  const Rgb rgb = HslToRgb({K(hue_degrees / 360.0f), K(1.0f), K(0.5f)});
  return AddAll(rgb, K(-0.5f));
}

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

using DU16 = hn::Rebind<std::uint16_t, DF>;
using DF16 = hn::Rebind<hwy::float16_t, DF>;

// `count` (at most one vector of) floats; lanes beyond them are zero.
HWY_INLINE VF LoadFloats(const float* values, std::size_t count) {
  const DF d;
  if (count == hn::Lanes(d)) return hn::LoadU(d, values);
  HWY_ALIGN float padded[hn::MaxLanes(d)] = {};
  std::copy_n(values, count, padded);
  return hn::Load(d, padded);
}

// Writes the first `count` lanes of `v`.
HWY_INLINE void StoreFloats(VF v, float* values, std::size_t count) {
  const DF d;
  if (count == hn::Lanes(d)) {
    hn::StoreU(v, d, values);
    return;
  }
  HWY_ALIGN float padded[hn::MaxLanes(d)];
  hn::Store(v, d, padded);
  std::copy_n(padded, count, values);
}

// The alpha of `count` (at most one vector of) Rgba16Float texels.
HWY_INLINE VF LoadAlpha(const HalfBits* texels, std::size_t count) {
  const DF d;
  const DU16 du;
  hn::Vec<DU16> r, g, b, a;
  if (count == hn::Lanes(d)) {
    hn::LoadInterleaved4(du, texels, r, g, b, a);
  } else {
    HWY_ALIGN HalfBits padded[hn::MaxLanes(d) * 4] = {};
    std::copy_n(texels, count * 4, padded);
    hn::LoadInterleaved4(du, padded, r, g, b, a);
  }
  return hn::PromoteTo(d, hn::BitCast(DF16(), a));
}

// Writes `count` (at most one vector of) Rgba16Float texels.
HWY_INLINE void StoreRgba16f(const Rgb& c, VF alpha, HalfBits* texels, std::size_t count) {
  const DF d;
  const DU16 du;
  const DF16 dh;
  const auto half = [&](VF v) { return hn::BitCast(du, hn::DemoteTo(dh, v)); };
  if (count == hn::Lanes(d)) {
    hn::StoreInterleaved4(half(c.r), half(c.g), half(c.b), half(alpha), du, texels);
    return;
  }
  HWY_ALIGN HalfBits padded[hn::MaxLanes(d) * 4];
  hn::StoreInterleaved4(half(c.r), half(c.g), half(c.b), half(alpha), du, padded);
  std::copy_n(padded, count * 4, texels);
}

void GradeRowsImpl(const GradeSetup& s, const SamplingPlanes& planes, const gpu::Texture& source,
                   gpu::Texture& target, std::uint32_t begin, std::uint32_t end) {
  const DF d;
  const DI di;
  const std::size_t lanes = hn::Lanes(d);
  const RenderParams& p = s.p;
  const Sampler sampler{planes, s, static_cast<std::int64_t>(planes.width)};
  const std::int64_t width = planes.width;
  const auto lanes_i = static_cast<std::int64_t>(lanes);
  const auto lane_index = hn::Iota(di, 0);
  // The grain's row tables are a worker's scratch: kept from band to band,
  // a band starts without allocating (and faulting in) fresh tables.
  static thread_local GrainRow grain;

  const MixerSlices mixer(p);
  const WheelTints tints{Tint(p.shadow_hue), Tint(p.mid_hue), Tint(p.highlight_hue), Tint(p.global_hue)};
  const float aspect = s.texel_x > 0.0f ? s.texel_y / s.texel_x : 1.0f;
  const float grain_scale = kGrainRefHeight / std::max(p.grain_size, 1.0f);
  const float chroma_cell = 1.0f / std::max(p.grain_size, 1.0f);
  const float push_pull = std::exp2(kPushPullK * p.push_pull);
  const float nr_sigma = 0.045f + 0.22f * p.luminance_nr;
  const float nr_k = 1.0f / (2.0f * nr_sigma * nr_sigma);

  TapReach reach;
  if (s.luminance_nr) reach.Include(s.luminance_nr_taps);
  if (s.color_nr) reach.Include(s.color_nr_taps);
  if (s.sharpen) reach.Include(s.sharpen_taps);
  if (s.texture) reach.Include(s.texture_taps);
  if (s.clarity) reach.Include(s.clarity_taps);

  for (std::uint32_t y = begin; y < end; ++y) {
    const RowTap centre = sampler.At({}, y);
    const RowTaps<8> nr_taps(sampler, s.luminance_nr_taps, y);
    const RowTaps<8> cnr_taps(sampler, s.color_nr_taps, y);
    const RowTaps<4> sharpen_taps(sampler, s.sharpen_taps, y);
    const RowTaps<4> texture_taps(sampler, s.texture_taps, y);
    const RowTaps<4> clarity_taps(sampler, s.clarity_taps, y);

    const float uv_y = (static_cast<float>(y) + 0.5f) * s.texel_y;
    // Aberration reads red toward the centre and blue away from it; both
    // rows are fixed for the row, the columns vary per pixel.
    const float off_y = (uv_y - 0.5f) * p.aberration;
    const auto shifted_row = [&](float v) {
      const double position = static_cast<double>(v) * planes.height - 0.5;
      const double whole = std::floor(position);
      return sampler.At({0, static_cast<std::int32_t>(whole) - static_cast<std::int32_t>(y), 0.0f,
                         static_cast<float>(position - whole)},
                        y);
    };
    const RowTap red_row = s.aberration ? shifted_row(uv_y - off_y) : centre;
    const RowTap blue_row = s.aberration ? shifted_row(uv_y + off_y) : centre;
    const VF vignette_y = K(std::fabs(uv_y - 0.5f) * 2.0f);
    if (s.grain) {
      // The last block's lanes run past the row's end; the tables cover them.
      const std::int64_t last_lane = (width + lanes_i - 1) / lanes_i * lanes_i - 1;
      grain.Prepare(uv_y, 0.5f * s.texel_x, (static_cast<float>(last_lane) + 0.5f) * s.texel_x, aspect, grain_scale,
                    width);
    }

    const HalfBits* alpha_row = source.row<HalfBits>(y);
    const float* glow_row = s.halation ? planes.glow.data() + std::size_t{y} * planes.width : nullptr;
    HalfBits* out_row = target.row<HalfBits>(y);

    const auto grade_block = [&](std::int64_t x0, auto inside) {
      constexpr bool kInside = decltype(inside)::value;
      const std::size_t count = std::min<std::size_t>(lanes, static_cast<std::size_t>(width - x0));
      const VF centre_x =
          hn::Add(hn::ConvertTo(d, hn::Add(lane_index, hn::Set(di, static_cast<std::int32_t>(x0)))), K(0.5f));
      const VF uv_x = hn::Mul(centre_x, K(s.texel_x));

      // 1. Lateral chromatic aberration, or the plain source read.
      Rgb c = sampler.Tap<kInside>(centre, x0);
      VF alpha;
      if (s.aberration) {
        const VF off_x = hn::Mul(hn::Sub(uv_x, K(0.5f)), K(p.aberration));
        // The column left of each tap and the blend toward the next one.
        const auto columns = [&](VF u) {
          const VF position = hn::MulAdd(u, K(static_cast<float>(width)), K(-0.5f));
          const VF whole = hn::Floor(position);
          return std::pair{hn::ConvertTo(di, whole), hn::Sub(position, whole)};
        };
        const auto [red_first, red_fx] = columns(hn::Sub(uv_x, off_x));
        const auto [blue_first, blue_fx] = columns(hn::Add(uv_x, off_x));
        // Without a matrix a tap is the sampled source itself, so only the
        // channel it gives is read.
        const auto tap = [&](const RowTap& row, hn::Vec<DI> first, VF fx, int plane) {
          if (!s.scene_wb) return sampler.ColumnsPlane(row, plane, first, fx);
          const Rgb balanced = sampler.Source({sampler.ColumnsPlane(row, 0, first, fx),
                                               sampler.ColumnsPlane(row, 1, first, fx),
                                               sampler.ColumnsPlane(row, 2, first, fx)});
          return plane == 0 ? balanced.r : balanced.b;
        };
        c.r = tap(red_row, red_first, red_fx, 0);
        c.b = tap(blue_row, blue_first, blue_fx, 2);
        alpha = K(1.0f);
      } else {
        alpha = LoadAlpha(alpha_row + x0 * 4, count);
      }

      // 2. Luminance noise reduction: a luminance-weighted blur of luma only.
      if (s.luminance_nr) {
        const VF centre_luma = Luma(c);
        Rgb sum = c;
        VF weights = K(1.0f);
        for (const RowTap& tap : nr_taps.taps) {
          const Rgb t = sampler.Tap<kInside>(tap, x0);
          const VF dl = hn::Sub(Luma(t), centre_luma);
          const VF w = Exp(hn::Mul(hn::Mul(dl, dl), K(-nr_k)));
          sum = AddScaled(sum, t, w);
          weights = hn::Add(weights, w);
        }
        const VF shift = hn::Sub(Luma(Scale3(sum, hn::Div(K(1.0f), weights))), centre_luma);
        c = AddAll(c, hn::Mul(shift, K(p.luminance_nr)));
      }

      // 3. Colour noise reduction: chroma from a 3 x 3 box, luma kept.
      if (s.color_nr) {
        Rgb box = c;
        for (const RowTap& tap : cnr_taps.taps) box = Add3(box, sampler.Tap<kInside>(tap, x0));
        box = Scale3(box, K(1.0f / 9.0f));
        const Rgb smoothed = AddAll(Sub3(box, Splat(Luma(box))), Luma(c));
        c = Mix3(c, smoothed, K(p.color_nr));
      }

      // 4. Dehaze.
      if (s.dehaze) {
        const float slope = 1.0f + 0.35f * p.dehaze;
        const VF vslope = K(slope);
        const VF offset = K(kMidGrey - 0.03f * p.dehaze);
        c = {hn::MulAdd(hn::Sub(c.r, K(kMidGrey)), vslope, offset), hn::MulAdd(hn::Sub(c.g, K(kMidGrey)), vslope, offset),
             hn::MulAdd(hn::Sub(c.b, K(kMidGrey)), vslope, offset)};
        c = Mix3(Splat(Luma(Sat3(c))), c, vslope);
      }

      // 5. Sharpening, optionally limited to edges.
      if (s.sharpen) {
        const Rgb sx1 = sampler.Tap<kInside>(sharpen_taps.taps[0], x0);
        const Rgb sx0 = sampler.Tap<kInside>(sharpen_taps.taps[1], x0);
        const Rgb sy1 = sampler.Tap<kInside>(sharpen_taps.taps[2], x0);
        const Rgb sy0 = sampler.Tap<kInside>(sharpen_taps.taps[3], x0);
        const Rgb blur = Scale3(Add3(Add3(sx1, sx0), Add3(sy1, sy0)), K(0.25f));
        VF amount = K(4.0f * p.sharpness);
        if (p.sharpen_masking > 0.0f) {
          const VF gx = Luma(Sub3(sx1, sx0));
          const VF gy = Luma(Sub3(sy1, sy0));
          const VF edge = Smoothstep(0.03f, 0.18f, hn::Sqrt(hn::MulAdd(gx, gx, hn::Mul(gy, gy))));
          amount = hn::Mul(amount, Mix(K(1.0f), edge, K(p.sharpen_masking)));
        }
        c = AddScaled(c, Sub3(c, blur), amount);
      }

      // 6. Texture.
      if (s.texture) {
        c = AddScaled(c, Sub3(c, Mean4<kInside>(sampler, texture_taps, x0)), K(p.texture_amt * 2.0f));
      }

      // 7. Clarity, strongest in the midtones.
      if (s.clarity) {
        const Rgb mean = Mean4<kInside>(sampler, clarity_taps, x0);
        const VF w = MidtoneWeight(Luma(Sat3(c)), 1.0f);
        c = AddScaled(c, Sub3(c, mean), hn::Mul(K(p.clarity * 1.2f), w));
      }

      // 8. Exposure and white balance; positive tint is magenta.
      if (s.exposure_wb) {
        const float gain = 1.0f + p.exposure;
        c = {hn::Mul(c.r, K(gain * (1.0f + p.temperature))), hn::Mul(c.g, K(gain * (1.0f - p.tint))),
             hn::Mul(c.b, K(gain * (1.0f - p.temperature)))};
      }

      // 9, 10. Shadows and highlights, whites and blacks, from one luminance.
      if (s.shadows_highlights || s.whites_blacks) {
        const VF luma = Luma(Sat3(c));
        VF lift = hn::Zero(d);
        if (s.shadows_highlights) {
          lift = hn::MulAdd(K(p.shadows), Smoothstep(kMidGrey, 0.0f, luma), lift);
          lift = hn::MulAdd(K(p.highlights), Smoothstep(kMidGrey, 1.0f, luma), lift);
        }
        if (s.whites_blacks) {
          lift = hn::MulAdd(K(p.whites), Smoothstep(kWhiteRegion, 1.0f, luma), lift);
          lift = hn::MulAdd(K(p.blacks), Smoothstep(kBlackRegion, 0.0f, luma), lift);
        }
        c = AddAll(c, lift);
      }

      // 11. Parametric tone curve: four Gaussian bumps over luminance.
      if (s.tone) {
        const VF luma = Luma(Sat3(c));
        const float amounts[4] = {p.tone_highlights, p.tone_lights, p.tone_darks, p.tone_shadows};
        VF lift = hn::Zero(d);
        for (int region = 0; region < 4; ++region) {
          if (amounts[region] == 0.0f) continue;
          const VF t = hn::Mul(hn::Sub(luma, K(kToneCentres[region])), K(1.0f / kToneWidth));
          lift = hn::MulAdd(K(amounts[region]), Exp(hn::Neg(hn::Mul(t, t))), lift);
        }
        c = AddAll(c, lift);
      }

      // 12, 13. Contrast and push/pull about mid grey.
      if (s.contrast || s.push_pull) {
        const float slope = 1.0f + p.contrast;
        const auto pivot = [&](VF v, float k) { return hn::MulAdd(hn::Sub(v, K(kMidGrey)), K(k), K(kMidGrey)); };
        if (s.contrast) c = {pivot(c.r, slope), pivot(c.g, slope), pivot(c.b, slope)};
        if (s.push_pull) c = {pivot(c.r, push_pull), pivot(c.g, push_pull), pivot(c.b, push_pull)};
      }

      // 14. Monochrome.
      if (s.monochrome) c = Mix3(c, Splat(Luma(Sat3(c))), K(p.monochrome));

      // 15. HSL round trip; with every control neutral it only floors at 0.
      if (s.hsl) {
        c = HslStage(s, mixer, c);
      } else {
        c = {hn::Max(c.r, hn::Zero(d)), hn::Max(c.g, hn::Zero(d)), hn::Max(c.b, hn::Zero(d))};
      }

      // 16. Colour-grading wheels.
      if (s.wheels) {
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
        c = AddAll(c, hn::Add(lift, K(p.global_lum)));
      }

      // 17. Vignette.
      if (s.vignette) {
        const VF vx = hn::Mul(hn::Abs(hn::Sub(uv_x, K(0.5f))), K(2.0f));
        const VF square = hn::Max(vx, vignette_y);
        const VF round = hn::Mul(hn::Sqrt(hn::MulAdd(vx, vx, hn::Mul(vignette_y, vignette_y))), K(0.70710678f));
        const VF distance = Mix(square, round, K(p.vignette_roundness));
        const float half = 0.5f * p.vignette_feather;
        const VF falloff = Smoothstep(p.vignette_midpoint - half, p.vignette_midpoint + half, distance);
        c = Scale3(c, hn::NegMulAdd(K(p.vignette), falloff, K(1.0f)));
      }

      // 18. Halation: a warm glow from bright source pixels around.
      if (s.halation) {
        const VF glow = LoadFloats(glow_row + x0, count);
        const VF amount = hn::Mul(glow, K(0.125f * p.halation * kHalationGain));
        const Rgb room = Sub3(Splat(K(1.0f)), Sat3(c));
        c = {hn::MulAdd(amount, room.r, c.r), hn::MulAdd(hn::Mul(amount, K(0.28f)), room.g, c.g),
             hn::MulAdd(hn::Mul(amount, K(0.12f)), room.b, c.b)};
      }

      // 19. Film grain, sized against a fixed picture height.
      if (s.grain) {
        const VF w = hn::Min(hn::Max(MidtoneWeight(Luma(Sat3(c)), 1.3f), K(0.15f)), K(1.0f));
        const VF amount = hn::Mul(w, K(p.grain * 2.4f));
        const Rgb n = grain.At(uv_x);
        c = AddScaled(c, n, amount);
      }

      // 20. Chroma noise: one random colour per cell of grain_size pixels.
      if (s.chroma_noise) {
        const VF cx = hn::Floor(hn::Mul(centre_x, K(chroma_cell)));
        const VF cy = K(std::floor((static_cast<float>(y) + 0.5f) * chroma_cell));
        const VF amount = K(p.chroma_noise);
        c.r = hn::MulAdd(hn::Sub(Hash(cx, cy, 12.9898f, 78.233f, 43758.5453f), K(0.5f)), amount, c.r);
        c.g = hn::MulAdd(hn::Sub(Hash(cx, cy, 39.3468f, 11.135f, 24634.6345f), K(0.5f)), amount, c.g);
        c.b = hn::MulAdd(hn::Sub(Hash(cx, cy, 73.156f, 52.235f, 18465.2354f), K(0.5f)), amount, c.b);
      }

      // 21. Baseline render curve of RAW scenes.
      if (s.base_curve) c = BaseCurve(c);

      // 22. Display encoding.
      StoreRgba16f({LinearToSrgb(Clamp01(c.r)), LinearToSrgb(Clamp01(c.g)), LinearToSrgb(Clamp01(c.b))}, alpha,
                   out_row + x0 * 4, count);
    };
    for (std::int64_t x0 = 0; x0 < width; x0 += lanes_i) {
      if (reach.Inside(x0, lanes_i, width)) {
        grade_block(x0, std::true_type{});
      } else {
        grade_block(x0, std::false_type{});
      }
    }
  }
}

void BuildGlowRowsImpl(const GradeSetup& s, const SamplingPlanes& planes, float* glow, std::uint32_t begin,
                       std::uint32_t end) {
  const DF d;
  const std::size_t lanes = hn::Lanes(d);
  const auto lanes_i = static_cast<std::int64_t>(lanes);
  const std::int64_t width = planes.width;
  const Sampler sampler{planes, s, width};
  TapReach reach;
  reach.Include(s.halation_taps);
  for (std::uint32_t y = begin; y < end; ++y) {
    const RowTaps<8> taps(sampler, s.halation_taps, y);
    float* out = glow + std::size_t{y} * planes.width;
    for (std::int64_t x0 = 0; x0 < width; x0 += lanes_i) {
      const VF value = reach.Inside(x0, lanes_i, width) ? Glow<true>(sampler, taps, x0) : Glow<false>(sampler, taps, x0);
      const std::size_t count = std::min<std::size_t>(lanes, static_cast<std::size_t>(width - x0));
      StoreFloats(value, out + x0, count);
    }
  }
}

void BuildSamplingPlanesImpl(const gpu::Texture& source, const GradeUniforms& u, SamplingPlanes& planes,
                             std::uint32_t begin, std::uint32_t end) {
  const bool balance = u.scene_wb_on > 0.0f;
  const std::size_t width = planes.width;
  for (std::uint32_t y = begin; y < end; ++y) {
    const HalfBits* in = source.row<HalfBits>(y);
    float* r = planes.r.data() + y * width;
    float* g = planes.g.data() + y * width;
    float* b = planes.b.data() + y * width;
    for (std::size_t x = 0; x < width; ++x) {
      const float sr = half_to_float(in[x * 4 + 0]);
      const float sg = half_to_float(in[x * 4 + 1]);
      const float sb = half_to_float(in[x * 4 + 2]);
      if (balance) {
        r[x] = u.wb[0] * sr + u.wb[1] * sg + u.wb[2] * sb;
        g[x] = u.wb[4] * sr + u.wb[5] * sg + u.wb[6] * sb;
        b[x] = u.wb[8] * sr + u.wb[9] * sg + u.wb[10] * sb;
      } else {
        r[x] = sr;
        g[x] = sg;
        b[x] = sb;
      }
    }
  }
}

}  // namespace
}  // namespace vornel::grade::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "gpu/parallel.h"

namespace vornel::grade {

HWY_EXPORT(GradeRowsImpl);
HWY_EXPORT(BuildSamplingPlanesImpl);
HWY_EXPORT(BuildGlowRowsImpl);

void grade_rows(const GradeSetup& setup, const SamplingPlanes& planes, const gpu::Texture& source,
                gpu::Texture& target, std::uint32_t begin, std::uint32_t end) {
  HWY_DYNAMIC_DISPATCH(GradeRowsImpl)(setup, planes, source, target, begin, end);
}

void build_sampling_planes(const gpu::Texture& source, const GradeUniforms& uniforms, SamplingPlanes& planes) {
  planes.width = source.width();
  planes.height = source.height();
  const std::size_t size = std::size_t{planes.width} * planes.height;
  planes.r.resize(size);
  planes.g.resize(size);
  planes.b.resize(size);
  gpu::for_each_row_band(planes.height, 16, [&](std::uint32_t begin, std::uint32_t end) {
    HWY_DYNAMIC_DISPATCH(BuildSamplingPlanesImpl)(source, uniforms, planes, begin, end);
  });
}

void build_glow_plane(const GradeSetup& setup, SamplingPlanes& planes) {
  planes.glow.resize(std::size_t{planes.width} * planes.height);
  gpu::for_each_row_band(planes.height, [&](std::uint32_t begin, std::uint32_t end) {
    HWY_DYNAMIC_DISPATCH(BuildGlowRowsImpl)(setup, planes, planes.glow.data(), begin, end);
  });
}

}  // namespace vornel::grade
#endif  // HWY_ONCE
