/*
 * Checks the geometric lens correction from reading a warp out of a DNG opcode list to resampling
 * a scene. A RadialCorrection pairs a radius norm with a distortion model, and a chain of them is
 * applied in one pass by warp_scene_composed. The scale tests pin the zoom that keeps source
 * positions inside the frame; the warp tests then read a ramp image whose values reveal where each
 * output pixel was sampled, including positions that are outside the frame or not finite.
 */
#include "core/lens_warp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "support/dng_opcode_builder.h"

namespace vornel::lens {
namespace {

using test::DngOpcodeListBuilder;
using test::kWarpRectilinearId;
using test::warp_rectilinear_bytes;
using test::WarpPlaneParams;

RadialCorrection poly3(double k1) { return {Aspect{1.5}, Poly3{k1}, 0.5, 0.5, true}; }

// Each channel holds its own horizontal ramp so that sampling positions show.
raw::SceneImage ramp(std::uint32_t w, std::uint32_t h) {
  raw::SceneImage scene{w, h, gpu::ImageVector<float>(std::size_t{w} * h * 3)};
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      // Column and row can both be read back from a value: x = 3, y = 2 holds 2003. The channels
      // are equal, so a difference after warping comes from where each was sampled.
      for (int c = 0; c < 3; ++c) scene.pixels[(std::size_t{y} * w + x) * 3 + c] = static_cast<float>(x) + 1000.0F * y;
    }
  }
  return scene;
}

gpu::ImageVector<float> warped(const raw::SceneImage &scene, const std::vector<RadialCorrection> &chain) {
  const raw::SceneImage out = warp_scene_composed(scene, chain);
  EXPECT_EQ(out.width, scene.width);
  EXPECT_EQ(out.height, scene.height);
  return out.pixels;
}

TEST(WarpRectilinearReading, TakesTheFirstUsableOpcode) {
  const auto valid = warp_rectilinear_bytes({{1.0, -0.02}}, 0.45, 0.55);
  auto five_planes = warp_rectilinear_bytes(std::vector<WarpPlaneParams>(5));
  // Three entries before the usable one must be skipped: another opcode id, a warp with five
  // planes, and one whose data is a byte short. The unequal centre values would show a swap of cx
  // and cy.
  const auto list = DngOpcodeListBuilder{}
                        .add(9, std::vector<std::uint8_t>(80))
                        .add(kWarpRectilinearId, five_planes)
                        .add(kWarpRectilinearId, std::vector<std::uint8_t>(valid.begin(), valid.end() - 1))
                        .add(kWarpRectilinearId, valid)
                        .build();
  const auto warp = parse_warp_rectilinear(list);
  ASSERT_TRUE(warp);
  ASSERT_EQ(warp->planes.size(), 1U);
  EXPECT_EQ(warp->planes[0].radial[1], -0.02);
  EXPECT_EQ(warp->cx, 0.45);
  EXPECT_EQ(warp->cy, 0.55);
  EXPECT_FALSE(parse_warp_rectilinear(DngOpcodeListBuilder{}.add(kWarpRectilinearId, valid).build(0)));
  EXPECT_FALSE(parse_warp_rectilinear(std::vector<std::uint8_t>{0, 0, 0}));
}

TEST(RadialCorrectionIdentity, TableOfModels) {
  WarpPlane bent;
  bent.tangential[1] = 0.001;
  struct Case {
    DistortionModel model;
    bool identity;
  };
  const Case cases[] = {{Poly3{0.0}, true},
                        {Poly3{0.01}, false},
                        {PtLens{0, 0, 0}, true},
                        {PtLens{0, 0.01, 0}, false},
                        {Poly5{0, 0}, true},
                        {Poly5{0, -0.01}, false},
                        {DngPlane{WarpPlane{}}, true},
                        {DngPlane{bent}, false},
                        {DngPlanes{}, true},
                        {DngPlanes{{WarpPlane{}, bent, WarpPlane{}}}, false}};
  for (const Case &c : cases) {
    RadialCorrection r;
    r.model = c.model;
    EXPECT_EQ(r.is_identity(), c.identity) << c.model.index();
  }
}

TEST(LensWarpScale, AspectRadiusFollowsTheCalibrationRatio) {
  const Eval eval(poly3(0.01), 3000, 2000, 1.0);
  // The half diagonal in pixels is divided by that of a 1.5 × 1 frame: 3606.94 / 3.60555 =
  // 1000.39, about half the image height.
  EXPECT_NEAR(eval.radius(), std::hypot(3001.0, 2001.0) / (2.0 * std::hypot(1.5, 1.0)), 1e-9);
  EXPECT_NEAR(eval.radius(), 1000.39, 0.01);
}

TEST(LensWarpScale, BarrelNeedsNoZoomAndPincushionIsBisected) {
  const std::vector<RadialCorrection> barrel{poly3(-0.05)};
  EXPECT_EQ(solve_composed_scale(barrel, 300, 200), 1.0);

  // A positive k1 pushes the corner sources out of the frame, so the image has to be enlarged
  // until they are back on its edge.
  const std::vector<RadialCorrection> pincushion{poly3(0.05)};
  const double s = solve_composed_scale(pincushion, 300, 200);
  EXPECT_GT(s, 1.0);
  EXPECT_LT(s, 1.25);
  // At the solved scale the corner's source lands on the frame's corner.
  const auto corner = Eval(pincushion[0], 300, 200, s).src_pixel_ch(0.0, 0.0, 1);
  EXPECT_NEAR(corner[0], 0.0, 1e-6);
  EXPECT_NEAR(corner[1], 0.0, 1e-6);

  RadialCorrection fixed = poly3(0.05);
  fixed.auto_scale = false;
  EXPECT_EQ(solve_composed_scale(std::vector{fixed}, 300, 200), 1.0);
}

TEST(LensWarpScale, TooStrongACorrectionKeepsItsBorders) {
  // No usable zoom is found for this strength, so the scale falls back to 1.0 and sources stay
  // outside the frame, the case the edge pixel test below builds on.
  EXPECT_EQ(solve_composed_scale(std::vector{poly3(100.0)}, 300, 200), 1.0);
}

TEST(LensWarp, IdentityChainCopiesTheScene) {
  const auto scene = ramp(8, 6);
  // The comparison is exact, so an identity chain, like an empty one, may not introduce even a
  // rounding difference.
  EXPECT_EQ(warped(scene, {poly3(0.0), RadialCorrection{Corners{}, DngPlane{}, 0.5, 0.5, true}}), scene.pixels);
  EXPECT_EQ(warped(scene, {}), scene.pixels);
}

TEST(LensWarp, SourcesOutsideTheFrameTakeTheEdgePixel) {
  const auto px = ramp(30, 20).pixels;
  const auto out = warped(ramp(30, 20), {poly3(100.0)});
  EXPECT_EQ(out[0], px[0]);  // top-left maps far outside: corner value
  const std::size_t last = px.size() - 3;
  EXPECT_EQ(out[last], px[last]);  // bottom-right likewise
}

TEST(LensWarp, NonFiniteWarpSamplesTheFirstPixelInsteadOfFaulting) {
  WarpPlane broken;
  // NaN spreads to every source position. Converting it to an integer index is undefined in C++,
  // so the sampler has to settle on a valid pixel first.
  broken.radial[0] = std::numeric_limits<double>::quiet_NaN();
  const auto px = ramp(10, 10).pixels;
  const auto out = warped(ramp(10, 10), {RadialCorrection{Corners{}, DngPlane{broken}, 0.5, 0.5, true}});
  for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], px[i % 3]);
}

TEST(LensWarp, ThreeDngPlanesSampleEachChannelApart) {
  WarpPlane red, blue;
  red.radial[0] = 1.02;
  blue.radial[0] = 0.98;
  const RadialCorrection lateral{Corners{}, DngPlanes{{red, WarpPlane{}, blue}}, 0.5, 0.5, true};
  const auto scene = ramp(41, 21);
  const auto out = warped(scene, {lateral});
  // Right of the centre the ramp rises: red reads farther out, blue nearer in.
  const std::size_t at = (10 * 41 + 35) * 3;
  EXPECT_GT(out[at + 0], out[at + 1]);
  EXPECT_GT(out[at + 1], out[at + 2]);

  const RadialCorrection shared{Corners{}, DngPlane{red}, 0.5, 0.5, true};
  const auto one = warped(scene, {shared});
  EXPECT_EQ(one[at + 0], one[at + 1]);
  EXPECT_EQ(one[at + 1], one[at + 2]);
}

}  // namespace
}  // namespace vornel::lens
