#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/render_params.h"

namespace vornel::grade {

// The scene white-balance matrix, row-major.
using WbMatrix = std::array<float, 9>;

// The grade pass's uniform block as the pass reads it: the recipe's
// RenderParams split around the fields the renderer owns. 384 bytes of fields
// and 16 zero bytes; the buffer "vornel-grade-uniforms" holds exactly this.
struct GradeUniforms {
  std::array<float, 24> bands{};  // hsl_hue, hsl_sat, hsl_lum
  std::array<float, 12> wb{};     // matrix rows as (m0, m1, m2, 0)
  float texel_x = 0;              // 1 / max(source width, 1), 0 without a source
  float texel_y = 0;
  std::array<float, 54> scalars{};  // exposure … halation
  float base_curve = 0;             // 1 for RAW scenes
  float scene_wb_on = 0;            // 1 when a matrix is set
  float rolloff_ceiling = 0;
  float rolloff_desat = 0;
  std::array<float, 4> padding{};

  RenderParams params() const;
};

static_assert(sizeof(GradeUniforms) == 400);
static_assert(offsetof(GradeUniforms, wb) == 96);
static_assert(offsetof(GradeUniforms, texel_x) == 144);
static_assert(offsetof(GradeUniforms, scalars) == 152);
static_assert(offsetof(GradeUniforms, base_curve) == 368);
static_assert(offsetof(GradeUniforms, rolloff_desat) == 380);

struct SourceSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The block for one grade: the identity rows when no matrix is held; the
// texel size from the installed source, or 0 without one.
GradeUniforms make_grade_uniforms(const RenderParams &params, const std::optional<WbMatrix> &scene_wb,
                                  std::optional<SourceSize> source, bool base_curve);

}  // namespace vornel::grade
