// Loads and stores of whole or partial blocks of the grade's rows, compiled
// once per SIMD target (included from the kernel after hwy/foreach_target.h):
// the last block of a row holds fewer pixels than a vector has lanes.

#if defined(VORNEL_CORE_GRADE_TEXELS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef VORNEL_CORE_GRADE_TEXELS_INL_H_
#undef VORNEL_CORE_GRADE_TEXELS_INL_H_
#else
#define VORNEL_CORE_GRADE_TEXELS_INL_H_
#endif

#include <hwy/highway.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/grade_math-inl.h"
#include "gpu/half.h"

HWY_BEFORE_NAMESPACE();
namespace vornel::grade::HWY_NAMESPACE {

using DU16 = hn::Rebind<std::uint16_t, DF>;
using DF16 = hn::Rebind<hwy::float16_t, DF>;

// `count` (at most one vector of) floats; lanes beyond them are zero.
HWY_INLINE VF LoadFloats(const float *values, std::size_t count) {
  const DF d;
  if (count == hn::Lanes(d)) return hn::LoadU(d, values);
  HWY_ALIGN float padded[hn::MaxLanes(d)] = {};
  std::copy_n(values, count, padded);
  return hn::Load(d, padded);
}

// Writes the first `count` lanes of `v`.
HWY_INLINE void StoreFloats(VF v, float *values, std::size_t count) {
  const DF d;
  if (count == hn::Lanes(d)) {
    hn::StoreU(v, d, values);
    return;
  }
  HWY_ALIGN float padded[hn::MaxLanes(d)];
  hn::Store(v, d, padded);
  std::copy_n(padded, count, values);
}

// `count` (at most one vector of) Rgba16Float texels, widened to floats.
struct Rgba {
  Rgb rgb;
  VF a;
};

HWY_INLINE Rgba LoadRgba16f(const HalfBits *texels, std::size_t count) {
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
  const auto widen = [&](hn::Vec<DU16> v) { return hn::PromoteTo(d, hn::BitCast(DF16(), v)); };
  return {{widen(r), widen(g), widen(b)}, widen(a)};
}

// Writes `count` (at most one vector of) Rgba16Float texels.
HWY_INLINE void StoreRgba16f(const Rgb &c, VF alpha, HalfBits *texels, std::size_t count) {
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

}  // namespace vornel::grade::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // VORNEL_CORE_GRADE_TEXELS_INL_H_
