/*
 * Draws graded images into in-memory surfaces and checks the bytes: where the image lands, how the
 * display table and the surface format affect it, and which passes are recorded. PresentHarness
 * loads a source and sets parameters before any pass is encoded. The placement checks use drawn(),
 * which reduces a surface to the box around its non-black pixels, so their sources contain no
 * opaque black. Tests that need a particular pass setup record it themselves instead of calling
 * present().
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/viewport.h"
#include "renderer_harness.h"

namespace vornel::renderer {
namespace {

using testing::image_of;
using testing::params_with;
using testing::ramp;
using testing::RendererHarness;
using testing::Surface;
using viewport::Viewport;

TEST(ViewportFit, FitsInsideThePadWithinTheScaleLimits) {
  // The pad counts on both sides: the first case has 1200 − 40 = 1160 by 860 to fill, and the
  // tighter ratio, 1160 / 6000, wins. The third would be 400 and stops at 64. An empty image gets
  // scale 1.
  struct Case {
    std::uint32_t iw, ih, vw, vh, pad;
    float scale;
  } cases[] = {
      {6000, 4000, 1200, 900, 20, std::min(1160.0f / 6000.0f, 860.0f / 4000.0f)},
      {6000, 4000, 1200, 900, 700, 0.05f},  // usable size 1 on both axes, then at least 0.05
      {10, 10, 4000, 4000, 0, 64.0f},
      {0, 0, 0, 0, 0, 1.0f},
  };
  for (const Case &c : cases) {
    const Viewport fit = Viewport::fit(c.iw, c.ih, c.vw, c.vh, c.pad);
    EXPECT_FLOAT_EQ(fit.scale, c.scale) << c.iw << "x" << c.ih << " in " << c.vw << "x" << c.vh << " pad " << c.pad;
    EXPECT_EQ(fit.pan_x, 0.0f);
    EXPECT_EQ(fit.pan_y, 0.0f);
  }
}

LoadedImage white(std::uint32_t width, std::uint32_t height) {
  return image_of(width, height, [](std::uint32_t, std::uint32_t) {
    return std::array<std::uint8_t, 4>{255, 255, 255, 255};
  });
}

struct Box {
  // The defaults form an inside-out box, so the first pixel found sets all four sides through min
  // and max, and a surface with nothing drawn compares equal to Box{}.
  std::uint32_t x0 = UINT32_MAX, y0 = UINT32_MAX, x1 = 0, y1 = 0;  // [x0, x1) × [y0, y1)
  bool operator==(const Box &) const = default;
};

// The pixels that are not the cleared black.
Box drawn(const Surface &surface) {
  Box box;
  for (std::uint32_t y = 0; y < surface.height; ++y) {
    for (std::uint32_t x = 0; x < surface.width; ++x) {
      if (surface.at(x, y, 0) == 0 && surface.at(x, y, 1) == 0 && surface.at(x, y, 2) == 0) continue;
      box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x + 1), std::max(box.y1, y + 1)};
    }
  }
  return box;
}

struct PresentHarness : RendererHarness {
  explicit PresentHarness(const LoadedImage &image) {
    // A fatal assertion returns from its function in a way a constructor does not allow, so a
    // failed load is recorded with EXPECT and the test goes on.
    EXPECT_TRUE(renderer.set_image(device, queue, image).has_value());
    renderer.set_render_params(queue, params_with({}));
  }
};

// The image is centred, then shifted by the pan in surface pixels. On 32 × 32 an 8 × 6 image
// starts at (12, 13), and a pan of (10, 5) moves it to (22, 18). At scale 2 it is 16 × 12 and
// starts at (8, 10); a pan of −3 gives 5, so the pan is not scaled.
TEST(PresentPlacement, PanMovesTheImageByExactlyThosePixels) {
  PresentHarness h(white(8, 6));
  Surface surface{32, 32, SurfaceFormat::Rgba8Unorm};
  h.present(surface, {0, 0, 1});
  EXPECT_EQ(drawn(surface), (Box{12, 13, 20, 19}));
  h.present(surface, {100.0f / 10, 50.0f / 10, 1});
  EXPECT_EQ(drawn(surface), (Box{22, 18, 30, 24}));
  h.present(surface, {-3, 0, 2});
  EXPECT_EQ(drawn(surface), (Box{5, 10, 21, 22}));
}

TEST(PresentPlacement, AnImageOfTheTargetsSizeAtScaleOneCoversItExactly) {
  PresentHarness h(white(16, 9));
  Surface surface{16, 9, SurfaceFormat::Bgra8Unorm};
  h.present(surface, {0, 0, 1});
  EXPECT_EQ(drawn(surface), (Box{0, 0, 16, 9}));
  for (std::uint32_t y = 0; y < 9; ++y)
    for (std::uint32_t x = 0; x < 16; ++x) ASSERT_GE(surface.at(x, y, 0), 254);
}

TEST(PresentDisplayLut, TheIdentityTableReproducesTheInputWithinTheDither) {
  // Every 8-bit level on one row.
  const LoadedImage levels = image_of(256, 4, [](std::uint32_t x, std::uint32_t y) {
    // Blue shifts by 64 levels per row and wraps at 256, so the same red and green meet four
    // different blues: at x = 200 they are 200, 8, 72 and 136.
    const auto v = static_cast<std::uint8_t>(x);
    return std::array<std::uint8_t, 4>{v, static_cast<std::uint8_t>(255 - v),
                                       static_cast<std::uint8_t>((v + 64 * y) % 256), 255};
  });
  // No table is installed here, so this covers the one the renderer starts with.
  PresentHarness h(levels);
  Surface surface{256, 4, SurfaceFormat::Rgba8Unorm};
  h.present(surface, {0, 0, 1});
  for (std::uint32_t y = 0; y < 4; ++y) {
    for (std::uint32_t x = 0; x < 256; ++x) {
      for (int c = 0; c < 3; ++c) {
        const int given = levels.rgba[(std::size_t{y} * 256 + x) * 4 + c];
        // The dither is at most one level either way, and the grade's
        // round trip through half floats is well below a level.
        ASSERT_LE(std::abs(surface.at(x, y, c) - given), 1) << x << "," << y << " channel " << c;
      }
    }
  }
}

TEST(PresentDisplayLut, GridPointsStandForEvenStepsFromZeroToOne) {
  // A table that halves every colour: sampled with grid point i at i / (N − 1)
  // it halves exactly between grid points too.
  color::DisplayLut halving = color::DisplayLut::identity(9);
  for (float &value : halving.data) value *= 0.5f;
  const LoadedImage levels = image_of(256, 2, [](std::uint32_t x, std::uint32_t y) {
    const auto v = static_cast<std::uint8_t>(x);
    return std::array<std::uint8_t, 4>{v, static_cast<std::uint8_t>(255 - v), static_cast<std::uint8_t>(v / (y + 1)),
                                       255};
  });
  PresentHarness h(levels);
  h.renderer.set_display_lut(h.device, h.queue, halving);
  Surface surface{256, 2, SurfaceFormat::Rgba8Unorm};
  h.present(surface, {0, 0, 1});
  for (std::uint32_t y = 0; y < 2; ++y) {
    for (std::uint32_t x = 0; x < 256; ++x) {
      for (int c = 0; c < 3; ++c) {
        // An odd level has a target between two bytes: 101 gives 50.5, and a distance of 1 accepts
        // 50 and 51.
        const float half = levels.rgba[(std::size_t{y} * 256 + x) * 4 + c] * 0.5f;
        ASSERT_LE(std::abs(surface.at(x, y, c) - half), 1.0f) << x << "," << y << " channel " << c;
      }
    }
  }
}

// The table is set after the source and the parameters, and the present that follows must use it
// without another call. Red goes from 0 to 255 at (0, 0) and from 255 to 0 at (31, 0), with two
// levels of slack.
TEST(PresentDisplayLut, ANewTableIsSampledByTheNextPresent) {
  PresentHarness h(ramp(32, 8));
  color::DisplayLut inverted = color::DisplayLut::identity(5);
  for (float &value : inverted.data) value = 1 - value;
  h.renderer.set_display_lut(h.device, h.queue, inverted);
  Surface surface{32, 8, SurfaceFormat::Rgba8Unorm};
  h.present(surface, {0, 0, 1});
  EXPECT_GE(surface.at(0, 0, 0), 253);  // the ramp's black corner
  EXPECT_LE(surface.at(31, 0, 0), 2);
}

TEST(PresentFormats, SrgbAndUnormSurfacesShowTheSameBytes) {
  // 20 × 10 on 24 × 12 leaves 2 columns and 1 row on each side, so surface pixel (2, 1) is source
  // pixel (0, 0), one of the transparent ones.
  const LoadedImage image = image_of(20, 10, [](std::uint32_t x, std::uint32_t y) {
    return std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(x * 12), static_cast<std::uint8_t>(y * 25),
                                       static_cast<std::uint8_t>(200 - x * 5),
                                       static_cast<std::uint8_t>(x < 2 ? 0 : 255)};
  });
  PresentHarness h(image);
  Surface bgra_srgb{24, 12, SurfaceFormat::Bgra8UnormSrgb};
  h.present(bgra_srgb, {0, 0, 1});

  Surface rgba{24, 12, SurfaceFormat::Rgba8Unorm};
  h.present(rgba, {0, 0, 1});
  EXPECT_EQ(h.renderer.present_format(), SurfaceFormat::Rgba8Unorm);
  for (std::uint32_t y = 0; y < 12; ++y) {
    for (std::uint32_t x = 0; x < 24; ++x) {
      // Byte 0 of a Bgra surface is blue, so bytes 0 and 2 trade places in the comparison.
      ASSERT_EQ(bgra_srgb.at(x, y, 2), rgba.at(x, y, 0)) << x << "," << y;
      ASSERT_EQ(bgra_srgb.at(x, y, 1), rgba.at(x, y, 1)) << x << "," << y;
      ASSERT_EQ(bgra_srgb.at(x, y, 0), rgba.at(x, y, 2)) << x << "," << y;
      ASSERT_EQ(bgra_srgb.at(x, y, 3), rgba.at(x, y, 3)) << x << "," << y;
    }
  }
  // Transparent source pixels show the cleared opaque black.
  EXPECT_EQ(rgba.at(2, 1, 0), 0);
  EXPECT_EQ(rgba.at(2, 1, 3), 255);
}

// The pass is recorded by hand because present() would switch the renderer to the surface's
// format. The clear still takes effect, so the surface has no coloured pixel.
TEST(PresentFormats, APipelineBuiltForAnotherFormatDrawsNothing) {
  PresentHarness h(white(4, 4));
  Surface surface{4, 4, SurfaceFormat::Rgba8UnormSrgb};
  gpu::CommandEncoder encoder("present");
  h.renderer.encode_grade(encoder);
  RenderPass pass(encoder, "vornel-present", surface.texture(), LoadOp::Clear);
  h.renderer.render(h.queue, pass, 4, 4, {0, 0, 1});  // the pipeline is still Bgra8UnormSrgb
  h.queue.submit(std::move(encoder).finish());
  EXPECT_EQ(drawn(surface), Box{});
}

TEST(PresentSplit, TheBeforeHalfIsClippedToTheSplitAndTheSurface) {
  PresentHarness h(white(16, 8));
  h.renderer.set_present_format(SurfaceFormat::Rgba8Unorm);
  for (std::uint32_t split : {0u, 5u, 40u}) {
    SCOPED_TRACE(split);
    Surface surface{16, 8, SurfaceFormat::Rgba8Unorm};
    gpu::CommandEncoder encoder("split-before");
    h.renderer.encode_grade(encoder);
    // Only the first split records a grade, as the parameters do not change afterwards, so the
    // passes are counted relative to this point.
    const std::size_t graded = encoder.pass_labels().size();
    // Load keeps the zeroed buffer as background. A Load pass in which nothing is drawn leaves no
    // label, which is what a split of 0 expects.
    RenderPass pass(encoder, "vornel-split-before", surface.texture(), LoadOp::Load);
    h.renderer.render_in_area_with_scissor(h.queue, pass, 16, 8, {0, 0, 16, 8}, {0, 0, split, 8}, {0, 0, 1});
    EXPECT_EQ(encoder.pass_labels().size() - graded, split == 0 ? 0u : 1u);
    h.queue.submit(std::move(encoder).finish());
    EXPECT_EQ(drawn(surface), split == 0 ? Box{} : (Box{0, 0, std::min(split, 16u), 8}));
  }
}

TEST(PresentGrading, APlacementOnlyPresentRedrawsWithoutGrading) {
  PresentHarness h(ramp(24, 16));
  const auto count_grades = [](const std::vector<std::string> &labels) {
    return std::count(labels.begin(), labels.end(), "vornel-grade-pass");
  };
  Surface surface{48, 32, SurfaceFormat::Bgra8UnormSrgb};
  EXPECT_EQ(count_grades(h.present(surface, {0, 0, 1})), 1);
  const std::uint64_t graded = h.renderer.grade().target()->revision();

  // Unchanged parameters: the grade target keeps its result.
  EXPECT_EQ(count_grades(h.present(surface, {0, 0, 1})), 0);
  // A viewport-only present draws the graded plane at the new placement.
  EXPECT_EQ(count_grades(h.present(surface, {4, 2, 1.5f}, false)), 0);
  EXPECT_EQ(h.renderer.grade().target()->revision(), graded);
  // 24 × 16 at scale 1.5 is 36 × 24. Centred on 48 × 32 it starts at (6, 4), and the pan of (4, 2)
  // moves it to (10, 6).
  EXPECT_EQ(drawn(surface), (Box{10, 6, 46, 30}));

  h.renderer.set_render_params(h.queue, params_with({{"exposure", 0.2f}}));
  EXPECT_EQ(count_grades(h.present(surface, {0, 0, 1})), 1);
}

TEST(PresentGrading, NothingIsDrawnBeforeTheFirstSource) {
  RendererHarness h;
  Surface surface{8, 8, SurfaceFormat::Rgba8Unorm};
  gpu::CommandEncoder encoder("present");
  RenderPass pass(encoder, "vornel-present", surface.texture(), LoadOp::Load);
  h.renderer.render(h.queue, pass, 8, 8, {0, 0, 1});
  EXPECT_TRUE(encoder.pass_labels().empty());
}

}  // namespace
}  // namespace vornel::renderer
