// The grade's noise generators, compiled once per SIMD target (included from
// the kernel after hwy/foreach_target.h): value noise on a hashed lattice and
// the film grain's three octaves of it per channel.

#if defined(VORNEL_CORE_GRADE_NOISE_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef VORNEL_CORE_GRADE_NOISE_INL_H_
#undef VORNEL_CORE_GRADE_NOISE_INL_H_
#else
#define VORNEL_CORE_GRADE_NOISE_INL_H_
#endif

#include <hwy/highway.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/grade_math-inl.h"
#include "core/grade_scratch.h"

HWY_BEFORE_NAMESPACE();
namespace vornel::grade::HWY_NAMESPACE {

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
  explicit NoiseRow(NoiseRowTable &t) : t_(t) {}

  void Prepare(float py, float first_px, float last_px, std::int64_t width) {
    t_.py = py;
    const float first = std::floor(first_px);
    const std::int64_t entries = static_cast<std::int64_t>(std::floor(last_px) - first) + 2;
    t_.tabulated = entries <= 2 * width + 2;
    if (!t_.tabulated) return;
    const DF d;
    const std::size_t lanes = hn::Lanes(d);
    const VF vpy = K(py);
    const VF iy = hn::Floor(vpy);
    const VF wy = Smooth01(hn::Sub(vpy, iy));
    const float lattice_row = hn::GetLane(iy);
    // Rows of one band usually share their lattice rows (the lattice is
    // coarser than the pixels), so the hashes of the two lattice rows are
    // kept and only the vertical blend is redone.
    const bool same_columns = first == t_.first && entries == t_.entries && lanes == t_.lanes;
    if (!same_columns || lattice_row != t_.lattice_row) {
      const std::size_t size = static_cast<std::size_t>(entries) + 3 * lanes + 1;
      if (same_columns && lattice_row == t_.lattice_row + 1.0f) {
        std::swap(t_.upper, t_.lower);
      } else {
        t_.upper.resize(size);
        HashRow(first, entries, iy, t_.upper);
      }
      t_.lower.resize(size);
      HashRow(first, entries, hn::Add(iy, K(1.0f)), t_.lower);
      t_.table.resize(size);
      t_.steps.resize(size);
      t_.first = first;
      t_.entries = entries;
      t_.lanes = lanes;
      t_.lattice_row = lattice_row;
    }
    t_.last_index = static_cast<std::int32_t>(entries);
    const auto count = static_cast<std::size_t>(entries);
    for (std::size_t k = 0; k < count; k += lanes) {
      hn::StoreU(Mix(hn::LoadU(d, t_.upper.data() + k), hn::LoadU(d, t_.lower.data() + k), wy), d, t_.table.data() + k);
    }
    for (std::size_t k = 0; k < count; k += lanes) {
      hn::StoreU(hn::Sub(hn::LoadU(d, t_.table.data() + k + 1), hn::LoadU(d, t_.table.data() + k)), d,
                 t_.steps.data() + k);
    }
    // The lanes of a block span about step * (N - 1) lattice columns; when
    // their pairs of entries fit in 2N from the first lane's, two register
    // permutations replace a gather.
    const float step = (last_px - first_px) / static_cast<float>(std::max<std::int64_t>(width - 1, 1));
    t_.windowed = step * static_cast<float>(lanes - 1) + 3.0f <= static_cast<float>(2 * lanes - 1);
  }

  // The noise at the pixels' lattice x: the row's entry left of each pixel
  // and the step to the next, blended by the smoothed fraction.
  HWY_INLINE VF At(VF px) const {
    if (!t_.tabulated) return ValueNoise(px, K(t_.py));
    const DF d;
    const DI di;
    const VF ix = hn::Floor(px);
    const auto index =
        hn::Min(hn::Max(hn::ConvertTo(di, hn::Sub(ix, K(t_.first))), hn::Zero(di)), hn::Set(di, t_.last_index));
    const VF weight = Smooth01(hn::Sub(px, ix));
    if (t_.windowed) {
      const std::int32_t base = hn::GetLane(index);
      const auto rel = hn::Sub(index, hn::Set(di, base));
      return hn::MulAdd(WindowLookup(t_.steps.data() + base, rel), weight, WindowLookup(t_.table.data() + base, rel));
    }
    return hn::MulAdd(hn::GatherIndex(d, t_.steps.data(), index), weight, hn::GatherIndex(d, t_.table.data(), index));
  }

 private:
  static void HashRow(float first, std::int64_t entries, VF iy, std::vector<float> &out) {
    const DF d;
    const DI di;
    const auto lane_index = hn::Iota(di, 0);
    for (std::int64_t k = 0; k < entries; k += static_cast<std::int64_t>(hn::Lanes(d))) {
      const auto column = hn::Add(lane_index, hn::Set(di, static_cast<std::int32_t>(k)));
      hn::StoreU(LatticeHash(hn::Add(K(first), hn::ConvertTo(d, column)), iy), d, out.data() + k);
    }
  }

  NoiseRowTable &t_;
};

// fbm of the grain for the three channels of one row, in the tables of a
// worker's scratch.
class GrainRow {
 public:
  GrainRow(std::array<std::array<NoiseRowTable, 3>, 3> &tables, float aspect, float scale)
      : tables_(tables), aspect_(aspect), scale_(scale) {}

  void Prepare(float uv_y, float uv_x_first, float uv_x_last, std::int64_t width) {
    for (int channel = 0; channel < 3; ++channel) {
      for (int octave = 0; octave < 3; ++octave) {
        const float f = kOctaveFrequency[octave];
        const float py = (uv_y * scale_ + kGrainOffset[channel][1]) * f;
        const float first = (uv_x_first * aspect_ * scale_ + kGrainOffset[channel][0]) * f;
        const float last = (uv_x_last * aspect_ * scale_ + kGrainOffset[channel][0]) * f;
        NoiseRow(tables_[channel][octave]).Prepare(py, first, last, width);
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
        const VF noise = NoiseRow(tables_[channel][octave]).At(hn::Mul(pc, K(kOctaveFrequency[octave])));
        sum = hn::MulAdd(K(kOctaveAmplitude[octave]), noise, sum);
      }
      out[channel] = hn::MulAdd(sum, K(1.0f / 0.875f), K(-0.5f));
    }
    return {out[0], out[1], out[2]};
  }

 private:
  std::array<std::array<NoiseRowTable, 3>, 3> &tables_;
  float aspect_;
  float scale_;
};

// The chroma noise's random colour of a cell: one hash per channel.
HWY_INLINE Rgb CellColour(VF cx, VF cy) {
  return {Hash(cx, cy, 12.9898f, 78.233f, 43758.5453f), Hash(cx, cy, 39.3468f, 11.135f, 24634.6345f),
          Hash(cx, cy, 73.156f, 52.235f, 18465.2354f)};
}

}  // namespace vornel::grade::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // VORNEL_CORE_GRADE_NOISE_INL_H_
