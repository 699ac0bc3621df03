#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/grade_kernel.h"
#include "core/grade_setup.h"
#include "core/grade_uniforms.h"
#include "grade_harness.h"

namespace vornel::grade {
namespace {

using testing::GradeHarness;
using testing::neutral_params;

// Every stage on, with values that reach the clamps and the roll-off.
RenderParams every_stage() {
  RenderParams p = neutral_params();
  p.hsl_hue = {10, -8, 6, -12, 9, -7, 5, 11};
  p.hsl_sat = {0.2f, -0.1f, 0.3f, -0.2f, 0.1f, 0.25f, -0.3f, 0.15f};
  p.hsl_lum = {0.1f, -0.2f, 0.15f, -0.1f, 0.05f, -0.15f, 0.2f, 0.1f};
  p.exposure = 0.2f;
  p.contrast = 0.3f;
  p.push_pull = 1;
  p.highlights = -0.1f;
  p.shadows = 0.1f;
  p.whites = 0.1f;
  p.blacks = -0.1f;
  p.tone_highlights = 0.1f;
  p.tone_lights = -0.1f;
  p.tone_darks = 0.1f;
  p.tone_shadows = -0.05f;
  p.temperature = 0.05f;
  p.tint = -0.05f;
  p.sat_mul = 1.3f;
  p.vibrance = 0.2f;
  p.hue = 0.05f;
  p.monochrome = 0.2f;
  p.cal_red_hue = 10;
  p.cal_red_sat = 0.2f;
  p.cal_green_hue = -10;
  p.cal_green_sat = -0.2f;
  p.cal_blue_hue = 5;
  p.cal_blue_sat = 0.3f;
  p.shadow_sat = 0.2f;
  p.shadow_lum = -0.05f;
  p.mid_sat = 0.1f;
  p.mid_lum = 0.05f;
  p.highlight_sat = 0.15f;
  p.highlight_lum = 0.05f;
  p.global_hue = 30;
  p.global_sat = 0.1f;
  p.global_lum = 0.02f;
  p.split_balance = 0.2f;
  p.split_blend = 0.5f;
  p.sharpness = 0.6f;
  p.sharpen_radius = 1.7f;
  p.sharpen_masking = 0.5f;
  p.texture_amt = 0.3f;
  p.clarity = -0.3f;
  p.dehaze = 0.4f;
  p.luminance_nr = 0.6f;
  p.color_nr = 0.5f;
  p.vignette = 0.4f;
  p.grain = 0.1f;
  p.grain_size = 2;
  p.chroma_noise = 0.1f;
  p.aberration = 0.02f;
  p.halation = 0.8f;
  return p;
}

// The grade is compiled for every SIMD target Highway builds (down to its
// scalar emulation) and picks one at run time; all must agree. Half-float
// output and the fused multiply-adds of the wider targets allow a difference
// of one or two output units in the last place.
TEST(GradeSimdTargets, AllCompiledTargetsAgreeOnRandomInput) {
  constexpr std::uint32_t kWidth = 45, kHeight = 19;
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> value(-0.1f, 2.5f);
  std::vector<float> scene(std::size_t{kWidth} * kHeight * 3);
  for (float &v : scene) v = value(rng);

  const auto targets = hwy::SupportedAndGeneratedTargets();
  ASSERT_FALSE(targets.empty());
  std::vector<std::vector<float>> results;
  for (const std::int64_t target : targets) {
    hwy::SetSupportedTargetsForTest(target);
    GradeHarness h;
    h.grade.set_scene_wb(WbMatrix{1.4f, -0.2f, 0.0f, -0.1f, 1.1f, 0.0f, 0.0f, -0.3f, 1.6f});
    h.install_scene(kWidth, kHeight, scene);
    results.push_back(h.graded(every_stage()));
  }
  hwy::SetSupportedTargetsForTest(0);

  for (std::size_t t = 1; t < results.size(); ++t) {
    for (std::size_t i = 0; i < results[0].size(); ++i) {
      ASSERT_NEAR(results[t][i], results[0][i], 4e-3)
          << hwy::TargetName(targets[t]) << " vs " << hwy::TargetName(targets[0]) << " at " << i;
    }
  }
}

// Each band widens the source rows it reads into its worker's row cache and
// replaces rows as it moves down; a band of one row never replaces any. So a
// whole-image band and bands of other heights must grade exactly as one-row
// bands do, with a strong aberration reading rows far from the pixel's own,
// a white-balance matrix applied as rows are widened, and an odd width.
TEST(GradeSimdTargets, BandsOfAnyHeightGradeAsOneRowBands) {
  constexpr std::uint32_t kWidth = 45, kHeight = 64;
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> value(-0.1f, 2.5f);
  gpu::Texture source({"source", kWidth, kHeight, 1, gpu::TextureFormat::Rgba16Float, 0});
  for (std::uint32_t y = 0; y < kHeight; ++y)
    for (std::uint32_t i = 0; i < kWidth * 4; ++i) source.row<HalfBits>(y)[i] = float_to_half(value(rng));

  RenderParams params = every_stage();
  params.aberration = 0.3f;
  const GradeUniforms uniforms = make_grade_uniforms(
      params, WbMatrix{1.4f, -0.2f, 0.0f, -0.1f, 1.1f, 0.0f, 0.0f, -0.3f, 1.6f}, SourceSize{kWidth, kHeight}, true);
  const GradeSetup setup = make_grade_setup(uniforms, kWidth, kHeight);

  const auto graded = [&](std::uint32_t band_rows) {
    gpu::ImageVector<float> glow;
    build_glow_plane(setup, source, glow);
    gpu::Texture target({"target", kWidth, kHeight, 1, gpu::TextureFormat::Rgba16Float, 0});
    GradeScratch scratch;
    for (std::uint32_t begin = 0; begin < kHeight; begin += band_rows)
      grade_rows(setup, source, glow, target, begin, std::min(begin + band_rows, kHeight), scratch);
    const auto bytes = target.bytes();
    return std::vector<std::byte>(bytes.begin(), bytes.end());
  };

  for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
    SCOPED_TRACE(hwy::TargetName(target));
    hwy::SetSupportedTargetsForTest(target);
    const std::vector<std::byte> one_row_bands = graded(1);
    for (const std::uint32_t band_rows : {kHeight, 7u}) EXPECT_EQ(graded(band_rows), one_row_bands) << band_rows;
  }
  hwy::SetSupportedTargetsForTest(0);
}

}  // namespace
}  // namespace vornel::grade
