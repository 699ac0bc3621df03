#include "core/grade_setup.h"

#include <gtest/gtest.h>

#include "grade_harness.h"

namespace vornel::grade {
namespace {

// Float texel sizes put offsets of whole texels a hair off; the taps must
// still read one texel, and true fractions must stay.
TEST(GradeSetup, TapsOfWholeTexelsReadOneTexelAtEverySize) {
  RenderParams params = testing::neutral_params();
  params.sharpen_radius = 0.75f;
  struct Size {
    std::uint32_t width, height;
  };
  for (const Size size : {Size{6000, 4000}, Size{4000, 6000}, Size{37, 5}, Size{7952, 5304}}) {
    const GradeUniforms uniforms =
        make_grade_uniforms(params, std::nullopt, SourceSize{size.width, size.height}, false);
    const GradeSetup s = make_grade_setup(uniforms, size.width, size.height);
    SCOPED_TRACE(::testing::Message() << size.width << "x" << size.height);
    const TapOffset &clarity_right = s.clarity_taps[0];
    const TapOffset &clarity_down = s.clarity_taps[2];
    EXPECT_EQ(clarity_right.dx, 4);
    EXPECT_EQ(clarity_right.fx, 0.0f);
    EXPECT_EQ(clarity_down.dy, 4);
    EXPECT_EQ(clarity_down.fy, 0.0f);
    EXPECT_EQ(s.clarity_taps[1].dx, -4);
    EXPECT_EQ(s.clarity_taps[1].fx, 0.0f);
    EXPECT_NEAR(s.texture_taps[0].fx, 0.5f, 1e-3);
    EXPECT_EQ(s.texture_taps[0].dx, 2);
    EXPECT_NEAR(s.sharpen_taps[1].fx, 0.25f, 1e-3);
    EXPECT_EQ(s.sharpen_taps[1].dx, -1);
  }
}

}  // namespace
}  // namespace vornel::grade
