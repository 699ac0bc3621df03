/*
 * Renders small images through an ImageRenderer and checks both the pixels and the textures behind
 * them. The blend tests grade the source with the global parameters and with each mask's own, mix
 * those results on the CPU by the mask's weight, and compare the mix with read_graded. The other
 * tests use texture handles, revisions and present_source to see when planes are created, kept,
 * rewritten or dropped. Setters install the source, masks and parameters; read_graded,
 * submit_graph or present then runs the passes. Textures are looked up by label, so renaming one
 * in the renderer breaks these tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/edit_brush.h"
#include "core/edit_masks.h"
#include "renderer_harness.h"

namespace vornel::renderer {
namespace {

using testing::params_with;
using testing::ramp;
using testing::RendererHarness;

constexpr std::uint32_t kGraphWidth = 24;
constexpr std::uint32_t kGraphHeight = 16;

float smoothstep01(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// The line runs at mid height from the left edge to the right one, so the weight depends on x
// alone and weight() can use smoothstep01(u).
masks::MaskUniform linear_left_to_right() {
  edit::LocalMask mask;
  mask.kind = edit::MaskKind::Linear;
  mask.linear = {0, 0.5f, 1, 0.5f};
  return masks::mask_uniform(mask);
}

// kind keeps its default, which has to act as a radial mask to match weight(): 0 within 0.3 of the
// centre, 1 from there on, with no soft edge.
masks::MaskUniform inverted_hard_disc() {
  edit::LocalMask mask;
  mask.radial = {0.5f, 0.5f, 0.3f, 0.3f, 0, 0};
  mask.inverted = true;
  return masks::mask_uniform(mask);
}

// The first four numbers are two points, (0.1, 0.3) and (0.9, 0.7), as fractions of the frame. The
// final false marks a painting stroke; an eraser passes true.
edit::BrushMask stroke_across() { return {{{{0.1f, 0.3f, 0.9f, 0.7f}, 0.4f, 0.5f, false}}}; }

masks::MaskUniform brush() {
  edit::LocalMask mask;
  mask.kind = edit::MaskKind::Brush;
  return masks::mask_uniform(mask);
}

// The weight of each test mask at pixel (x, y), as the blend defines it.
float weight(std::size_t mask, std::uint32_t x, std::uint32_t y, const std::vector<float> &coverage) {
  // Dividing by the size minus one puts the first and last pixel at exactly 0 and 1, so column 23
  // of 24 has u = 1.
  const float u = static_cast<float>(x) / (kGraphWidth - 1), v = static_cast<float>(y) / (kGraphHeight - 1);
  switch (mask) {
    case 0: return smoothstep01(u);
    case 1: return std::hypot((u - 0.5f) / 0.3f, (v - 0.5f) / 0.3f) >= 1 ? 1.0f : 0.0f;
    default: return coverage[std::size_t{y} * kGraphWidth + x];
  }
}

// The last mask of a chain writes the out plane and the ones before it use two intermediate
// planes. One mask touches neither of them, two masks write t0, and three write both.
TEST(RenderGraph, MasksChainThroughPingPongPlanesAndMatchTheHandBlend) {
  const RenderParams global = params_with({{"contrast", 0.2f}});
  // Each mask's parameters are a full set, not a change on top of the global ones. Contrast 0.2 is
  // repeated because a mask without it would lose it.
  const std::vector<RenderParams> own = {params_with({{"contrast", 0.2f}, {"exposure", 0.6f}}),
                                         params_with({{"contrast", 0.2f}, {"exposure", -0.5f}}),
                                         params_with({{"contrast", 0.2f}, {"saturation", -1.0f}})};
  // The order counts twice: masks blend in list order, and weight() picks its formula by the same
  // index. The shorter chains are prefixes of this list.
  const std::vector<MaskInput> all = {{own[0], linear_left_to_right(), std::nullopt},
                                      {own[1], inverted_hard_disc(), std::nullopt},
                                      {own[2], brush(), stroke_across()}};
  const std::vector<float> coverage = edit::brush_coverage(stroke_across(), kGraphWidth, kGraphHeight);

  // Each mask's own grade, made alone.
  RendererHarness reference;
  ASSERT_TRUE(
      reference.renderer.set_image(reference.device, reference.queue, ramp(kGraphWidth, kGraphHeight)).has_value());
  const std::vector<float> base = reference.graded(global);
  std::vector<std::vector<float>> locals;
  for (const RenderParams &p : own) locals.push_back(reference.graded(p));

  struct Chain {
    std::size_t masks;
    bool t0_written, t1_written;
  } chains[] = {{1, false, false}, {2, true, false}, {3, true, true}};
  for (const Chain &chain : chains) {
    SCOPED_TRACE(chain.masks);
    RendererHarness h;
    ASSERT_TRUE(h.renderer.set_image(h.device, h.queue, ramp(kGraphWidth, kGraphHeight)).has_value());
    h.renderer.set_masks(h.device, h.queue, std::span(all).first(chain.masks));
    h.renderer.set_render_params(h.queue, global);
    const auto t0 = h.device.find_texture("vornel-mask-t0"), t1 = h.device.find_texture("vornel-mask-t1");
    const auto out = h.device.find_texture("vornel-mask-out");
    ASSERT_TRUE(t0 && t1 && out);
    // Taken after the setters and before the read, so a changed revision below comes from the
    // render that read_graded runs.
    const std::uint64_t before[3] = {t0->revision(), t1->revision(), out->revision()};
    EXPECT_EQ(h.renderer.present_source(), out);

    const std::vector<float> composite = h.renderer.read_graded(h.device, h.queue).value().rgb;
    EXPECT_EQ(t0->revision() != before[0], chain.t0_written);
    EXPECT_EQ(t1->revision() != before[1], chain.t1_written);
    EXPECT_NE(out->revision(), before[2]);

    std::vector<float> expected = base;
    // Each mask moves the result so far, not the base, towards its own grade. With 0.4 so far, 0.8
    // in the local grade and weight 0.25, the pixel becomes 0.5.
    for (std::size_t m = 0; m < chain.masks; ++m) {
      for (std::uint32_t y = 0; y < kGraphHeight; ++y) {
        for (std::uint32_t x = 0; x < kGraphWidth; ++x) {
          const float w = weight(m, x, y, coverage);
          // Skipping a zero weight also skips the clamp, so an untouched pixel keeps its value
          // from the step before.
          if (w <= 0) continue;
          for (std::size_t c = 0; c < 3; ++c) {
            float &e = expected[(std::size_t{y} * kGraphWidth + x) * 3 + c];
            e = std::clamp(e + (locals[m][(std::size_t{y} * kGraphWidth + x) * 3 + c] - e) * w, 0.0f, 1.0f);
          }
        }
      }
    }
    // The tolerance is about half an 8-bit step (1/255 is about 0.0039), and the first value
    // beyond it ends the test.
    for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_NEAR(composite[i], expected[i], 2e-3) << i;
  }
}

// A brush's own grade and blend visit only the blocks its strokes reach. On a
// photo many blocks wide, with a grade whose taps reach neighbours and whose
// grain varies along the row, the composite must still be the blend of the
// whole-frame grades by the coverage: after a fresh paint, after strokes
// grew (only the growth is painted and looked at again), after an eraser
// stroke, and inverted (the weight then reaches every block).
TEST(RenderGraph, ABrushOverPartOfAWidePhotoBlendsAsTheWholeFrameGrades) {
  constexpr std::uint32_t kWide = 300, kTall = 48;
  const RenderParams global = params_with({{"contrast", 0.2f}, {"clarity", 0.4f}, {"grain", 0.3f}});
  const RenderParams own =
      params_with({{"contrast", 0.2f}, {"clarity", 0.4f}, {"grain", 0.3f}, {"exposure", 0.8f}, {"sharpness", 0.6f}});
  const edit::BrushStroke left{{0.05f, 0.2f, 0.2f, 0.7f}, 0.1f, 0.5f, false};
  // Begins with the same two points as left and adds (0.8, 0.5), so installing it after left is
  // growth of one stroke.
  const edit::BrushStroke left_then_right{{0.05f, 0.2f, 0.2f, 0.7f, 0.8f, 0.5f}, 0.1f, 0.5f, false};
  const edit::BrushStroke eraser{{0.15f, 0.0f, 0.15f, 1.0f}, 0.05f, 0.0f, true};
  struct Case {
    const char *name;
    std::vector<edit::BrushMask> installs;  // in turn; the last is compared
    bool inverted;
  } cases[] = {
      {"fresh", {{{left}}}, false},
      {"grown", {{{left}}, {{left_then_right}}}, false},
      {"stroke added", {{{left}}, {{left, edit::BrushStroke{{0.9f, 0.1f, 0.95f, 0.9f}, 0.08f, 0.2f, false}}}}, false},
      {"erased", {{{left_then_right}}, {{left_then_right, eraser}}}, false},
      {"inverted", {{{left}}}, true},
  };

  RendererHarness reference;
  ASSERT_TRUE(reference.renderer.set_image(reference.device, reference.queue, ramp(kWide, kTall)).has_value());
  const std::vector<float> base = reference.graded(global);
  const std::vector<float> local = reference.graded(own);

  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    edit::LocalMask mask;
    mask.kind = edit::MaskKind::Brush;
    mask.inverted = c.inverted;
    RendererHarness h;
    ASSERT_TRUE(h.renderer.set_image(h.device, h.queue, ramp(kWide, kTall)).has_value());
    std::vector<float> composite;
    // Reading after every install forces a render in between. Without it the grade and blend would
    // see just the last strokes, and growth over an earlier result would go untested.
    for (const edit::BrushMask &strokes : c.installs) {
      h.renderer.set_masks(h.device, h.queue, std::vector<MaskInput>{{own, masks::mask_uniform(mask), strokes}});
      h.renderer.set_render_params(h.queue, global);
      composite = h.renderer.read_graded(h.device, h.queue).value().rgb;
    }
    // Computed from scratch for the final strokes, so anything left over from an earlier install
    // shows up as a mismatch.
    const std::vector<float> coverage = edit::brush_coverage(c.installs.back(), kWide, kTall);
    std::size_t changed = 0;
    for (std::size_t i = 0; i < coverage.size(); ++i) {
      const float w = c.inverted ? 1 - coverage[i] : coverage[i];
      if (w > 0) ++changed;
      for (std::size_t ch = 0; ch < 3; ++ch) {
        const std::size_t at = i * 3 + ch;
        const float expected = w > 0 ? std::clamp(base[at] + (local[at] - base[at]) * w, 0.0f, 1.0f) : base[at];
        ASSERT_NEAR(composite[at], expected, 2e-3) << "pixel " << i % kWide << ", " << i / kWide;
      }
    }
    // The strokes reach some of the frame and leave some of it alone.
    EXPECT_GT(changed, 0u);
    // In the inverted case this needs at least one pixel of full coverage, since only there does 1
    // − coverage fall to 0.
    EXPECT_LT(changed, coverage.size());
  }
}

// Without a source there is no size to allocate planes for. The out plane appears with set_image,
// while the coverage is looked up only after the masks are set once more. An empty list drops the
// out plane and makes the grade target the present source again.
TEST(RenderGraph, MasksBeforeAnySourceGetTheirPlanesWithTheSource) {
  RendererHarness h;
  const std::vector<MaskInput> one = {{params_with({{"exposure", 0.5f}}), brush(), stroke_across()}};
  h.renderer.set_masks(h.device, h.queue, one);
  EXPECT_FALSE(h.device.find_texture("vornel-mask-out"));
  EXPECT_FALSE(h.device.find_texture("vornel-mask-coverage"));

  ASSERT_TRUE(h.renderer.set_image(h.device, h.queue, ramp(kGraphWidth, kGraphHeight)).has_value());
  EXPECT_TRUE(h.device.find_texture("vornel-mask-out"));
  h.renderer.set_masks(h.device, h.queue, one);
  EXPECT_TRUE(h.device.find_texture("vornel-mask-coverage"));

  h.renderer.set_masks(h.device, h.queue, {});
  EXPECT_FALSE(h.device.find_texture("vornel-mask-out"));
  EXPECT_EQ(h.renderer.present_source(), h.renderer.grade().target());
}

TEST(RenderGraph, RepeatedInstallsOfTheSameMasksAndFinishAllocateNothing) {
  RendererHarness h;
  ASSERT_TRUE(h.renderer.set_image(h.device, h.queue, ramp(kGraphWidth, kGraphHeight)).has_value());
  const std::vector<MaskInput> two = {{params_with({{"exposure", 0.5f}}), brush(), stroke_across()},
                                      {params_with({{"exposure", -0.5f}}), linear_left_to_right(), std::nullopt}};
  const std::vector<edit::SpotHeal> spots = {{0.2f, 0.2f, 0.6f, 0.6f, 0.1f, 0.5f}};
  edit::Curves curves;
  curves.g = {{0, 0.1f}, {1, 1}};
  // An edge of 2 means 2 × 2 × 2 grid points, which at 4 bytes each are the 32 bytes given.
  const edit::CreativeLut lut{std::nullopt, 2, std::vector<std::uint8_t>(32, 128), 0.5f};
  auto install = [&] {
    h.renderer.set_curve_lut(h.device, h.queue, edit::build_curve_lut(curves));
    h.renderer.set_creative_lut(h.device, h.queue, lut);
    h.renderer.set_spots(h.device, h.queue, spots);
    h.renderer.set_masks(h.device, h.queue, two);
    h.renderer.set_render_params(h.queue, params_with({}));
    h.renderer.submit_graph(h.device, h.queue);
  };
  install();
  // These handles are compared with lookups by label after the second install. A plane rebuilt
  // under the same label would come back as a different handle.
  const auto coverage = h.device.find_texture("vornel-mask-coverage");
  const auto finish_target = h.device.find_texture("vornel-finish-target");
  const auto out = h.device.find_texture("vornel-mask-out");
  const auto curve = h.device.find_texture("vornel-finish-curve-lut");
  const auto atlas = h.device.find_texture("vornel-finish-creative-lut");
  ASSERT_TRUE(coverage && finish_target && out && curve && atlas);
  install();
  EXPECT_EQ(h.device.find_texture("vornel-finish-curve-lut"), curve);
  EXPECT_EQ(h.device.find_texture("vornel-finish-creative-lut"), atlas);
  EXPECT_EQ(h.device.find_texture("vornel-mask-coverage"), coverage);
  EXPECT_EQ(h.device.find_texture("vornel-finish-target"), finish_target);
  EXPECT_EQ(h.device.find_texture("vornel-mask-out"), out);
}

// The coverage is kept from one render to the next and painted again only
// when what it depends on changes: the strokes or the source's size.
TEST(RenderGraph, ABrushIsPaintedAgainOnlyWhenItsStrokesOrTheSourceSizeChange) {
  RendererHarness h;
  const edit::BrushMask other = {{{{0.8f, 0.1f, 0.2f, 0.9f}, 0.3f, 0.2f, false}}};
  // Returns right after set_masks with no render, so the checks below need that call itself to
  // paint the coverage.
  auto install = [&](const edit::BrushMask &strokes) {
    h.renderer.set_masks(h.device, h.queue,
                         std::vector<MaskInput>{{params_with({{"exposure", 0.5f}}), brush(), strokes}});
    return h.device.find_texture("vornel-mask-coverage");
  };
  // Compares texels exactly, reading one float per pixel with no padding between rows. The
  // expected size is taken from the texture, so a resize needs its own width check.
  auto holds = [](const gpu::TextureRef &texture, const edit::BrushMask &strokes) {
    const std::vector<float> expected = edit::brush_coverage(strokes, texture->width(), texture->height());
    const auto *texels = reinterpret_cast<const float *>(texture->bytes().data());
    return std::equal(expected.begin(), expected.end(), texels);
  };
  ASSERT_TRUE(h.renderer.set_image(h.device, h.queue, ramp(kGraphWidth, kGraphHeight)).has_value());
  const gpu::TextureRef first = install(stroke_across());
  ASSERT_TRUE(first);
  const std::uint64_t painted = first->revision();
  EXPECT_TRUE(holds(first, stroke_across()));
  EXPECT_EQ(install(stroke_across())->revision(), painted);

  const gpu::TextureRef changed = install(other);
  EXPECT_NE(changed->revision(), painted);
  EXPECT_TRUE(holds(changed, other));

  // The strokes stay as they were and the width goes from 24 to 48, so the size alone has to
  // trigger the painting.
  ASSERT_TRUE(h.renderer.set_image(h.device, h.queue, ramp(kGraphWidth * 2, kGraphHeight)).has_value());
  const gpu::TextureRef resized = install(other);
  ASSERT_EQ(resized->width(), kGraphWidth * 2);
  EXPECT_TRUE(holds(resized, other));
}

// Installing a curve is enough to switch the present source to the finish target, and clearing it
// switches back. Neither needs a render.
TEST(RenderGraph, TheFinishBecomesThePresentSourceWhileActive) {
  RendererHarness h;
  ASSERT_TRUE(h.renderer.set_image(h.device, h.queue, ramp(kGraphWidth, kGraphHeight)).has_value());
  EXPECT_EQ(h.renderer.present_source(), h.renderer.grade().target());

  edit::Curves inverted;
  inverted.rgb = {{0, 1}, {1, 0}};
  h.renderer.set_curve_lut(h.device, h.queue, edit::build_curve_lut(inverted));
  EXPECT_TRUE(h.renderer.finish_active());
  EXPECT_EQ(h.renderer.present_source(), h.device.find_texture("vornel-finish-target"));

  h.renderer.set_curve_lut(h.device, h.queue, std::nullopt);
  EXPECT_FALSE(h.renderer.finish_active());
  EXPECT_EQ(h.renderer.present_source(), h.renderer.grade().target());
}

// A refused source must leave the renderer as it was, with the same present source, the same image
// size and a picture that can still be presented.
TEST(RenderGraph, AZeroSizeSourceFailsAndKeepsThePreviousPresentBinding) {
  RendererHarness h;
  ASSERT_TRUE(h.renderer.set_image(h.device, h.queue, ramp(kGraphWidth, kGraphHeight)));
  h.renderer.set_render_params(h.queue, params_with({}));
  testing::Surface surface{kGraphWidth, kGraphHeight, SurfaceFormat::Rgba8Unorm};
  h.present(surface, {0, 0, 1});
  const auto bound = h.renderer.present_source();
  LoadedImage empty;
  empty.width = 7;
  const auto refused = h.renderer.set_image(h.device, h.queue, empty);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().width, 7u);
  EXPECT_EQ(refused.error().height, 0u);
  EXPECT_EQ(h.renderer.present_source(), bound);
  EXPECT_EQ(h.renderer.image_size()->width, kGraphWidth);

  // The new buffer starts zeroed, so the bright corner can only come from the second present.
  surface = {kGraphWidth, kGraphHeight, SurfaceFormat::Rgba8Unorm};
  h.present(surface, {0, 0, 1});
  EXPECT_GT(surface.at(kGraphWidth - 1, kGraphHeight - 1, 0), 200);  // the ramp's bright corner is still shown
}

TEST(RenderGraph, TheSceneBalanceRewritesTheUniformsOnlyWhenItChanges) {
  RendererHarness h;
  // In a uniform grey, any difference between red and blue is the work of the matrix, whose first
  // entry doubles red.
  raw::SceneImage scene{4, 2, gpu::ImageVector<float>(4 * 2 * 3, 0.5f)};
  ASSERT_TRUE(h.renderer.set_scene_image(h.device, h.queue, scene));
  h.renderer.set_scene_wb(h.queue, grade::WbMatrix{2, 0, 0, 0, 1, 0, 0, 0, 1});
  EXPECT_FALSE(h.renderer.grade().current_params());  // nothing to write before parameters are known
  const std::vector<float> warm = h.graded(params_with({}));
  EXPECT_GT(warm[0], warm[2]);

  // An equal matrix must not mark the grade as changed; only removing it below does, and the read
  // after that uses the parameters already stored.
  h.renderer.set_scene_wb(h.queue, grade::WbMatrix{2, 0, 0, 0, 1, 0, 0, 0, 1});
  EXPECT_FALSE(h.renderer.grade().changed());
  h.renderer.set_scene_wb(h.queue, std::nullopt);
  EXPECT_TRUE(h.renderer.grade().changed());
  const std::vector<float> neutral = h.renderer.read_graded(h.device, h.queue).value().rgb;
  EXPECT_FLOAT_EQ(neutral[0], neutral[2]);
}

TEST(RenderGraph, ReadBackWithoutMasksOrFinishGradesTheSourceAgain) {
  RendererHarness h;
  EXPECT_FALSE(h.renderer.read_graded(h.device, h.queue));
  ASSERT_TRUE(h.renderer.set_image(h.device, h.queue, ramp(kGraphWidth, kGraphHeight)).has_value());
  const std::vector<float> plain = h.graded(params_with({}));
  const std::vector<float> brighter = h.graded(params_with({{"exposure", 0.5f}}));
  // Compares red at column 12 of row 0, a middle level (12 × 255 / 23 is 133), which leaves room
  // to brighten by more than 0.05.
  EXPECT_GT(brighter[(kGraphWidth / 2) * 3], plain[(kGraphWidth / 2) * 3] + 0.05f);
}

}  // namespace
}  // namespace vornel::renderer
