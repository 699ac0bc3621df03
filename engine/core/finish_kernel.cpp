// The finish kernel, compiled for every SIMD target Highway knows and chosen
// at run time. A block of pixels of one row goes through the heals, the
// curve and the creative LUT in registers. The tables are read by gathers of
// whole RGBA8 texels: one gather brings all three channels of a LUT corner,
// so a block costs eight gathers however wide the vectors are.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "core/finish_kernel.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "core/finish_kernel.h"
#include "core/pass_kernel.h"
#include "gpu/half_kernel.h"

HWY_BEFORE_NAMESPACE();
namespace vornel::finish::HWY_NAMESPACE {
namespace {
namespace hn = hwy::HWY_NAMESPACE;

using DF = hn::ScalableTag<float>;
using VF = hn::Vec<DF>;
using DI = hn::RebindToSigned<DF>;
using VI = hn::Vec<DI>;
using DU = hn::RebindToUnsigned<DF>;
using VU = hn::Vec<DU>;
using DU16 = hn::Rebind<std::uint16_t, DF>;
using DF16 = hn::Rebind<hwy::float16_t, DF>;

constexpr float kInv255 = 1.0f / 255.0f;

struct Rgb {
  VF r, g, b;
};

// std::clamp lane by lane (a NaN lane stays NaN).
HWY_INLINE VF Clamp01(VF v) {
  const DF d;
  v = hn::IfThenElse(hn::Lt(v, hn::Zero(d)), hn::Zero(d), v);
  return hn::IfThenElse(hn::Lt(hn::Set(d, 1.0f), v), hn::Set(d, 1.0f), v);
}

HWY_INLINE VF Lerp(VF a, VF b, VF t) { return hn::Add(a, hn::Mul(hn::Sub(b, a), t)); }

HWY_INLINE Rgb Lerp(const Rgb &a, const Rgb &b, VF t) {
  return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t)};
}

// The byte at bit `kShift` of each RGBA8 texel, as 0…255.
template <int kShift>
HWY_INLINE VF Channel(VU texels) {
  return hn::ConvertTo(DF(), hn::BitCast(DI(), hn::And(hn::ShiftRight<kShift>(texels), hn::Set(DU(), 0xffu))));
}

HWY_INLINE Rgb Unpack(VU texels) { return {Channel<0>(texels), Channel<8>(texels), Channel<16>(texels)}; }

// An index in [0, last] for every lane, whatever it held (a NaN included).
HWY_INLINE VI Bounded(VI index, std::int32_t last) {
  const DI di;
  return hn::Min(hn::Max(index, hn::Zero(di)), hn::Set(di, last));
}

// Each channel looked up in its own column of the 256-texel curve table.
HWY_INLINE Rgb Curve(const std::uint32_t *table, const Rgb &c) {
  const DF d;
  const DU du;
  const auto texels = [&](VF v) {
    const VF position = hn::Add(hn::Mul(Clamp01(v), hn::Set(d, 255.0f)), hn::Set(d, 0.5f));
    return hn::GatherIndex(du, table, Bounded(hn::ConvertTo(DI(), position), 255));
  };
  const VF scale = hn::Set(d, kInv255);
  return {hn::Mul(Channel<0>(texels(c.r)), scale), hn::Mul(Channel<8>(texels(c.g)), scale),
          hn::Mul(Channel<16>(texels(c.b)), scale)};
}

// The creative LUT at c by trilinear interpolation between grid points
// (index k stands for k / (N − 1)). The cell's lower corner stops one point
// short of each far edge, where the fraction then reaches 1. Corners are
// mixed along green, then blue, then red.
HWY_INLINE Rgb SampleLut(const std::uint32_t *grid, std::int32_t n, const Rgb &c) {
  const DF d;
  const DI di;
  const DU du;
  const VF scale = hn::Set(d, static_cast<float>(n - 1));
  const auto cell = [&](VF v, VF &fraction) {
    const VF p = hn::Mul(Clamp01(v), scale);
    const VI index = Bounded(hn::ConvertTo(di, p), n - 2);
    fraction = hn::Sub(p, hn::ConvertTo(d, index));
    return index;
  };
  VF fr, fg, fb;
  const VI red = cell(c.r, fr);
  const VI green = cell(c.g, fg);
  const VI blue = cell(c.b, fb);
  const VI base = hn::Add(red, hn::Add(hn::Mul(blue, hn::Set(di, n)), hn::Mul(green, hn::Set(di, n * n))));
  const auto corner = [&](std::int32_t offset) {
    return Unpack(hn::GatherIndex(du, grid, hn::Add(base, hn::Set(di, offset))));
  };
  const std::int32_t g1 = n * n, b1 = n;
  const Rgb low_b0 = Lerp(corner(0), corner(g1), fg);
  const Rgb high_b0 = Lerp(corner(1), corner(g1 + 1), fg);
  const Rgb low_b1 = Lerp(corner(b1), corner(b1 + g1), fg);
  const Rgb high_b1 = Lerp(corner(b1 + 1), corner(b1 + g1 + 1), fg);
  const Rgb mixed = Lerp(Lerp(low_b0, low_b1, fb), Lerp(high_b0, high_b1, fb), fr);
  const VF inv255 = hn::Set(d, kInv255);
  return {hn::Mul(mixed.r, inv255), hn::Mul(mixed.g, inv255), hn::Mul(mixed.b, inv255)};
}

// The spots covering row y, one pixel at a time: each mixes in the unhealed
// input at its source by the spot's edge weight.
HWY_INLINE Rgb Heal(const FinishSetup &s, const gpu::Texture &input, std::span<const PixelSpot *const> spots,
                    std::uint32_t x0, std::size_t count, std::uint32_t y, const Rgb &c) {
  const DF d;
  HWY_ALIGN float channels[3][hn::MaxLanes(d)];
  hn::Store(c.r, d, channels[0]);
  hn::Store(c.g, d, channels[1]);
  hn::Store(c.b, d, channels[2]);
  const float py = static_cast<float>(y) + 0.5f;
  for (std::size_t i = 0; i < count; ++i) {
    const float px = static_cast<float>(x0 + i) + 0.5f;
    for (const PixelSpot *spot : spots) {
      const float dx = px - spot->dest_x, dy = py - spot->dest_y;
      const float distance = std::sqrt(dx * dx + dy * dy);
      if (distance > spot->radius) continue;
      const float alpha = spot->hard ? (distance < spot->radius ? 1.0f : 0.0f)
                                     : 1 - smoothstep_or_step(spot->inner, spot->radius, distance);
      if (alpha <= 0) continue;
      // The source position is a pixel centre like (px, py), so the texel
      // holding it is its floor; rounding it up as well would shift every
      // copy by one pixel right and down.
      const auto sx = static_cast<std::uint32_t>(
          std::clamp(std::floor(spot->source_x + dx), 0.0f, static_cast<float>(s.width - 1)));
      const auto sy = static_cast<std::uint32_t>(
          std::clamp(std::floor(spot->source_y + dy), 0.0f, static_cast<float>(s.height - 1)));
      const HalfBits *source = input.row<HalfBits>(sy) + std::size_t{sx} * 4;
      for (int ch = 0; ch < 3; ++ch) channels[ch][i] += (widen_half(source[ch]) - channels[ch][i]) * alpha;
    }
  }
  return {hn::Load(d, channels[0]), hn::Load(d, channels[1]), hn::Load(d, channels[2])};
}

void FinishRowsImpl(const FinishSetup &s, const gpu::Texture &input, const std::uint8_t *curve, const std::uint8_t *lut,
                    gpu::Texture &target, std::uint32_t begin, std::uint32_t end) {
  const DF d;
  const DU16 du16;
  const DF16 dh;
  const std::size_t lanes = hn::Lanes(d);
  const std::uint32_t width = target.width();
  const auto *curve_texels = reinterpret_cast<const std::uint32_t *>(curve);
  const auto *lut_texels = reinterpret_cast<const std::uint32_t *>(lut);
  const auto lut_size = static_cast<std::int32_t>(s.lut_size);
  const VF amount = hn::Set(d, s.lut_amount);
  const auto half = [&](VF v) { return hn::BitCast(du16, hn::DemoteTo(dh, v)); };
  std::array<const PixelSpot *, kMaxSpots> row_spots{};
  // The last block of a row goes through this, zero beyond the row's end.
  HWY_ALIGN HalfBits padded[hn::MaxLanes(d) * 4];
  for (std::uint32_t y = begin; y < end; ++y) {
    std::size_t spots_here = 0;
    for (std::size_t i = 0; i < s.spot_count; ++i) {
      if (y >= s.spots[i].first_row && y <= s.spots[i].last_row) row_spots[spots_here++] = &s.spots[i];
    }
    const HalfBits *in = input.row<HalfBits>(y);
    HalfBits *out = target.row<HalfBits>(y);
    for (std::uint32_t x0 = 0; x0 < width; x0 += static_cast<std::uint32_t>(lanes)) {
      const std::size_t count = std::min<std::size_t>(lanes, width - x0);
      const HalfBits *texels = in + std::size_t{x0} * 4;
      if (count < lanes) {
        std::fill(std::copy_n(texels, count * 4, padded), padded + lanes * 4, HalfBits{0});
        texels = padded;
      }
      hn::Vec<DU16> r, g, b, a;
      hn::LoadInterleaved4(du16, texels, r, g, b, a);
      Rgb c{hn::PromoteTo(d, hn::BitCast(dh, r)), hn::PromoteTo(d, hn::BitCast(dh, g)),
            hn::PromoteTo(d, hn::BitCast(dh, b))};
      if (spots_here > 0) c = Heal(s, input, {row_spots.data(), spots_here}, x0, count, y, c);
      if (s.curve) c = Curve(curve_texels, c);
      if (s.lut) {
        const Rgb look = SampleLut(lut_texels, lut_size, c);
        c = {Clamp01(Lerp(c.r, look.r, amount)), Clamp01(Lerp(c.g, look.g, amount)),
             Clamp01(Lerp(c.b, look.b, amount))};
      }
      HalfBits *texels_out = out + std::size_t{x0} * 4;
      if (count == lanes) {
        hn::StoreInterleaved4(half(c.r), half(c.g), half(c.b), a, du16, texels_out);
      } else {
        hn::StoreInterleaved4(half(c.r), half(c.g), half(c.b), a, du16, padded);
        std::copy_n(padded, count * 4, texels_out);
      }
    }
  }
}

}  // namespace
}  // namespace vornel::finish::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vornel::finish {

HWY_EXPORT(FinishRowsImpl);

void finish_rows(const FinishSetup &setup, const gpu::Texture &input, const std::uint8_t *curve,
                 const std::uint8_t *lut, gpu::Texture &target, std::uint32_t begin, std::uint32_t end) {
  HWY_DYNAMIC_DISPATCH(FinishRowsImpl)(setup, input, curve, lut, target, begin, end);
}

}  // namespace vornel::finish
#endif  // HWY_ONCE
