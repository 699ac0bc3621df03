/*
 * Packs the render parameters and per-source values into the grade's uniform block, and unpacks
 * the parameters again. Both directions copy raw floats split at the same point, so the two
 * functions must change together.
 */
#include "core/grade_uniforms.h"

#include <algorithm>
#include <cstring>

#include "core/highlight.h"

namespace vornel::grade {

namespace {
constexpr std::size_t kBandFloats = 24;
constexpr std::size_t kScalarFloats = 54;
// Checks only the total of 78 floats: reordering fields in RenderParams still compiles, yet
// changes which slot each value lands in.
static_assert(sizeof(RenderParams) == (kBandFloats + kScalarFloats) * sizeof(float));
}  // namespace

RenderParams GradeUniforms::params() const {
  RenderParams params;
  auto *out = reinterpret_cast<std::byte *>(&params);
  std::memcpy(out, bands.data(), kBandFloats * sizeof(float));
  std::memcpy(out + kBandFloats * sizeof(float), scalars.data(), kScalarFloats * sizeof(float));
  return params;
}

GradeUniforms make_grade_uniforms(const RenderParams &params, const std::optional<WbMatrix> &scene_wb,
                                  std::optional<SourceSize> source, bool base_curve) {
  GradeUniforms block;
  const auto *in = reinterpret_cast<const std::byte *>(&params);
  std::memcpy(block.bands.data(), in, kBandFloats * sizeof(float));
  std::memcpy(block.scalars.data(), in + kBandFloats * sizeof(float), kScalarFloats * sizeof(float));
  const WbMatrix matrix = scene_wb.value_or(WbMatrix{1, 0, 0, 0, 1, 0, 0, 0, 1});
  for (std::size_t row = 0; row < 3; ++row) {
    // Rows of three go into slots of four: row 1 copies matrix[3..5] to wb[4..6], and wb[7] keeps
    // its zero.
    std::copy_n(matrix.begin() + row * 3, 3, block.wb.begin() + row * 4);
  }
  if (source) {
    block.texel_x = 1.0f / static_cast<float>(std::max<std::uint32_t>(source->width, 1));
    block.texel_y = 1.0f / static_cast<float>(std::max<std::uint32_t>(source->height, 1));
  }
  block.base_curve = base_curve ? 1.0f : 0.0f;
  // Set even for a supplied identity matrix, which the rows alone could not tell from none.
  block.scene_wb_on = scene_wb ? 1.0f : 0.0f;
  block.rolloff_ceiling = highlight::kSceneRolloff.ceiling;
  block.rolloff_desat = highlight::kSceneRolloff.desaturation;
  return block;
}

}  // namespace vornel::grade
