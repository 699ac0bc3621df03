/*
 * Checks the way from a mask to its effect: whether it does anything, how its offsets are added to
 * a recipe, and how brush strokes become coverage between 0 and 1. Rasters hold one float per
 * pixel, row by row, and stroke points are fractions of the image size in a flat x, y list. Two
 * comparisons carry the harder cases: the rasteriser against a plain dab-by-dab model, and a
 * repaint limited to the box from brush_growth against a full repaint.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "core/edit_brush.h"
#include "core/edit_masks.h"
#include "core/recipe.h"

namespace vornel::edit {
namespace {

// Geometry and ranges keep their defaults, so the cases differ only in kind, offsets and strokes.
LocalMask mask_of(MaskKind kind, Recipe delta, std::vector<BrushStroke> strokes = {}) {
  LocalMask mask;
  mask.kind = kind;
  mask.delta = std::move(delta);
  mask.brush.strokes = std::move(strokes);
  return mask;
}

TEST(MaskHasEffect, NeedsAnOffsetAndForBrushesAPaintedPoint) {
  const float inf = std::numeric_limits<float>::infinity();
  const BrushStroke painted{{0.5f, 0.5f}, 0.2f, 0.5f, false};
  const BrushStroke erased{{0.5f, 0.5f}, 0.2f, 0.5f, true};
  // A lone coordinate makes no x, y pair, so this stroke has nothing to paint.
  const BrushStroke pointless{{0.5f}, 0.2f, 0.5f, false};
  // An offset counts only if it is finite and its size is above 1e-6: exactly 1e-6 has no effect,
  // −0.3 does. A brush also needs a painting stroke with a full point, since erasing alone leaves
  // the coverage at 0.
  struct Case {
    const char *name;
    LocalMask mask;
    bool effect;
  } cases[] = {
      {"no offsets", mask_of(MaskKind::Radial, {}), false},
      {"zero offsets", mask_of(MaskKind::Radial, {{"exposure", 0}, {"contrast", 0}}), false},
      {"offset exactly 1e-6", mask_of(MaskKind::Linear, {{"exposure", 1e-6f}}), false},
      {"infinite offset", mask_of(MaskKind::Radial, {{"exposure", inf}}), false},
      {"radial with an offset", mask_of(MaskKind::Radial, {{"exposure", 0.3f}}), true},
      {"linear with a negative offset", mask_of(MaskKind::Linear, {{"exposure", -0.3f}}), true},
      {"brush without strokes", mask_of(MaskKind::Brush, {{"exposure", 0.3f}}), false},
      {"brush of erase strokes", mask_of(MaskKind::Brush, {{"exposure", 0.3f}}, {erased}), false},
      {"brush of strokes without a point", mask_of(MaskKind::Brush, {{"exposure", 0.3f}}, {pointless}), false},
      {"brush with a painted point", mask_of(MaskKind::Brush, {{"exposure", 0.3f}}, {erased, painted}), true},
      {"painted brush without offsets", mask_of(MaskKind::Brush, {}, {painted}), false},
  };
  for (const Case &c : cases) EXPECT_EQ(mask_has_effect(c.mask), c.effect) << c.name;
}

TEST(RecipeWithMaskDelta, AddsFiniteOffsetsAndClampsByTheContract) {
  const LocalMask brighter =
      mask_of(MaskKind::Radial,
              {{"exposure", 0.5f}, {"contrast", std::numeric_limits<float>::quiet_NaN()}, {"notAParameter", 3}});
  // Bad offsets are skipped one by one: NaN leaves contrast at 0.4 and the unknown key is dropped,
  // while exposure still becomes 0.2 + 0.5 = 0.7.
  const Recipe low = recipe_with_mask_delta({{"exposure", 0.2f}, {"contrast", 0.4f}}, brighter);
  EXPECT_FLOAT_EQ(low.at("exposure"), 0.7f);
  EXPECT_FLOAT_EQ(low.at("contrast"), 0.4f);
  EXPECT_FALSE(low.contains("notAParameter"));
  // The result carries the full set of recipe keys, though the base named only two.
  EXPECT_EQ(low.size(), default_recipe().size());

  // 0.8 + 0.5 = 1.3 is cut to the upper limit of 1.
  EXPECT_FLOAT_EQ(recipe_with_mask_delta({{"exposure", 0.8f}}, brighter).at("exposure"), 1.0f);
  // A key missing from the base starts at 0, not at its default.
  EXPECT_FLOAT_EQ(recipe_with_mask_delta({}, brighter).at("exposure"), 0.5f);
}

// Does no bounds check. The row is widened to size_t first, so the index is not computed in 32
// bits.
float at(const std::vector<float> &raster, std::uint32_t width, std::uint32_t x, std::uint32_t y) {
  return raster[std::size_t{y} * width + x];
}

BrushMask one_dab(float soft, bool erase = false) { return {{{{0.5f, 0.5f}, 0.1f, soft, erase}}}; }

TEST(BrushCoverage, AHardDabCoversExactlyThePixelsInsideItsRadius) {
  const std::vector<float> raster = brush_coverage(one_dab(0), 101, 101);
  ASSERT_EQ(raster.size(), 101u * 101u);
  for (std::uint32_t y = 0; y < 101; ++y) {
    for (std::uint32_t x = 0; x < 101; ++x) {
      const float d = std::hypot(static_cast<float>(x) - 50, static_cast<float>(y) - 50);
      // A hard edge has no partial pixels: (55, 50) at distance 5 is fully covered, (56, 50) at
      // distance 6 not at all.
      ASSERT_EQ(at(raster, 101, x, y), d < 5.05f ? 1.0f : 0.0f) << x << "," << y;
    }
  }
}

TEST(BrushCoverage, ASoftDabFadesFromItsCentreToItsRadius) {
  const std::vector<float> raster = brush_coverage(one_dab(1), 101, 101);
  EXPECT_FLOAT_EQ(at(raster, 101, 50, 50), 1.0f);
  // Distance 2.525 is half the radius: 1 − smoothstep(0.5) = 0.5.
  const std::vector<float> offset = brush_coverage({{{{0.5f + 2.525f / 100, 0.5f}, 0.1f, 1, false}}}, 101, 101);
  EXPECT_NEAR(at(offset, 101, 50, 50), 0.5f, 1e-5);
  EXPECT_GT(at(raster, 101, 55, 50), 0.0f);  // distance 5, just inside
  EXPECT_EQ(at(raster, 101, 56, 50), 0.0f);
  EXPECT_EQ(at(raster, 101, 50, 56), 0.0f);
}

TEST(BrushCoverage, StrokesCompositeInOrder) {
  BrushMask paint_then_erase = one_dab(0);
  // A hard eraser has coverage 1 under its dab and leaves (1 − 1) × 1 = 0. In the opposite order
  // the paint would remain.
  paint_then_erase.strokes.push_back(one_dab(0, true).strokes[0]);
  for (float value : brush_coverage(paint_then_erase, 101, 101)) ASSERT_EQ(value, 0.0f);

  const BrushStroke half{{0.5f + 2.525f / 100, 0.5f}, 0.1f, 1, false};
  // Each stroke covers the centre pixel by 0.5, and the second fills half of what is left: 0.5 +
  // 0.5 × (1 − 0.5) = 0.75.
  EXPECT_NEAR(at(brush_coverage({{half, half}}, 101, 101), 101, 50, 50), 0.75f, 1e-5);
}

TEST(BrushCoverage, EdgeSizesAndPoints) {
  EXPECT_TRUE(brush_coverage(one_dab(0), 0, 10).empty());
  // On a single pixel the radius would be 0.05 but is raised to 0.5, and the far-off point is
  // clamped onto the pixel, which is therefore covered.
  EXPECT_EQ(brush_coverage({{{{-3, -2}, 0.1f, 0, false}}}, 1, 1), std::vector<float>{1.0f});

  // Size 5 acts as 0.6 (radius 30 on a 101-pixel side), size 0 as 0.02 (radius 1.01).
  const std::vector<float> wide = brush_coverage({{{{0.5f, 0.5f}, 5, 0, false}}}, 101, 101);
  // Columns 79 and 81 lie 29 and 31 pixels from the centre, on either side of the radius 0.6 × 101
  // / 2 = 30.3.
  EXPECT_EQ(at(wide, 101, 79, 50), 1.0f);
  EXPECT_EQ(at(wide, 101, 81, 50), 0.0f);
  const std::vector<float> narrow = brush_coverage({{{{0.5f, 0.5f}, 0, 0, false}}}, 101, 101);
  EXPECT_EQ(at(narrow, 101, 51, 50), 1.0f);
  EXPECT_EQ(at(narrow, 101, 52, 50), 0.0f);

  // Points beyond the image are stamped on its edge; a line covers its path.
  const std::vector<float> line = brush_coverage({{{{-1, 0.5f, 2, 0.5f}, 0.04f, 0, false}}}, 101, 101);
  for (std::uint32_t x = 0; x < 101; ++x) ASSERT_EQ(at(line, 101, x, 50), 1.0f) << x;
  // The radius is 0.04 × 101 / 2 = 2.02, so a pixel five rows off the line stays clear.
  EXPECT_EQ(at(line, 101, 50, 45), 0.0f);
}

// Textures the coverage is painted into are not cleared first.
TEST(BrushCoverage, PaintingIntoARasterOverwritesWhatItHeld) {
  const BrushMask brush = one_dab(0.5f);
  // NaN exposes any use of the old contents: it survives arithmetic and compares unequal even to
  // itself.
  std::vector<float> raster(101 * 61, std::nanf(""));
  brush_coverage_into(brush, 101, 61, raster);
  EXPECT_EQ(raster, brush_coverage(brush, 101, 61));
}

// The coverage as every dab stamps it, pixel by pixel over the dab's square:
// the slow and obvious form that the nearest-centre rasterisation must match.
std::vector<float> stamped_coverage(const BrushMask &brush, std::uint32_t width, std::uint32_t height) {
  // Each stroke must have at least one full x, y pair, because the last path point is read without
  // a check.
  std::vector<float> raster(std::size_t{width} * height, 0.0f);
  const float short_side = static_cast<float>(std::min(width, height));
  for (const BrushStroke &stroke : brush.strokes) {
    std::vector<std::pair<float, float>> path;
    for (std::size_t i = 0; i + 1 < stroke.pts.size(); i += 2)
      path.emplace_back(std::clamp(stroke.pts[i], 0.0f, 1.0f) * static_cast<float>(width - 1),
                        std::clamp(stroke.pts[i + 1], 0.0f, 1.0f) * static_cast<float>(height - 1));
    // Size is a diameter relative to the shorter side. Size 0.15 on a 97 × 61 raster gives 0.15 ×
    // 61 / 2 = 4.575 pixels, with dabs at most 2.29 apart.
    const float r = std::max(std::clamp(stroke.size, 0.02f, 0.6f) * short_side * 0.5f, 0.5f);
    const float spacing = std::max(r * 0.5f, 1.0f);
    std::vector<std::pair<float, float>> centres;
    for (std::size_t k = 0; k + 1 < path.size(); ++k) {
      const float dx = path[k + 1].first - path[k].first, dy = path[k + 1].second - path[k].second;
      // Rounding up keeps the gaps within the spacing, and the lower bound on the length gives
      // coinciding points one step instead of none.
      const int steps = std::max(static_cast<int>(std::ceil(std::max(std::hypot(dx, dy), 1e-4f) / spacing)), 1);
      // The end of a segment is left out because the next one starts there; the final point of the
      // path is added after the loop. That addition is also the only dab of a one-point stroke.
      for (int j = 0; j < steps; ++j) {
        const float f = static_cast<float>(j) / static_cast<float>(steps);
        centres.emplace_back(path[k].first + dx * f, path[k].second + dy * f);
      }
    }
    centres.push_back(path.back());
    const float inner = (1 - std::clamp(stroke.soft, 0.0f, 1.0f)) * r;
    std::vector<float> buffer(raster.size(), 0.0f);
    for (const auto &[cx, cy] : centres)
      for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
          const float d = std::hypot(static_cast<float>(x) - cx, static_cast<float>(y) - cy);
          float w = 0;
          // A hard stroke has inner equal to r, and the fade below would divide by zero.
          if (std::fabs(inner - r) < 1e-6f) {
            w = d < inner ? 1.0f : 0.0f;
          } else {
            const float t = std::clamp((d - inner) / (r - inner), 0.0f, 1.0f);
            w = 1 - t * t * (3 - 2 * t);
          }
          float &b = buffer[std::size_t{y} * width + x];
          // Dabs of one stroke combine by maximum, so their overlap does not build up. Only whole
          // strokes are composited with one another, in the loop that follows.
          b = std::max(b, w);
        }
    for (std::size_t i = 0; i < raster.size(); ++i)
      if (buffer[i] > 0)
        raster[i] = stroke.erase ? (1 - buffer[i]) * raster[i] : raster[i] + buffer[i] * (1 - raster[i]);
  }
  return raster;
}

TEST(BrushCoverage, LongWanderingStrokesMatchDabByDabStamping) {
  // The fixed seed makes a failing pixel reproducible with the same standard library.
  std::mt19937 random(11);
  std::uniform_real_distribution<float> step(-0.03f, 0.03f);
  BrushMask brush;
  // Hand-drawn strokes: many points far closer together than the dab
  // spacing, doubling back on themselves; hard and soft, painting and erasing.
  const std::tuple<float, float, bool> looks[] = {{0.15f, 0.6f, false}, {0.05f, 0.0f, false}, {0.1f, 1.0f, true}};
  for (const auto &[size, soft, erase] : looks) {
    BrushStroke stroke{{}, size, soft, erase};
    float x = 0.5f, y = 0.5f;
    for (int point = 0; point < 400; ++point) {
      // The walk may go a little past the image, which brings the clamping of points to the edge
      // into the comparison.
      x = std::clamp(x + step(random), -0.1f, 1.1f);
      y = std::clamp(y + step(random), -0.1f, 1.1f);
      stroke.pts.insert(stroke.pts.end(), {x, y});
    }
    brush.strokes.push_back(stroke);
  }
  constexpr std::uint32_t kWidth = 97, kHeight = 61;
  const std::vector<float> fast = brush_coverage(brush, kWidth, kHeight);
  const std::vector<float> stamped = stamped_coverage(brush, kWidth, kHeight);
  ASSERT_EQ(fast.size(), stamped.size());
  for (std::size_t i = 0; i < fast.size(); ++i)
    ASSERT_NEAR(fast[i], stamped[i], 1e-5f) << "pixel " << i % kWidth << "," << i / kWidth;
}

// A stroke being painted: the raster of the brush so far, repainted only
// where the growth reaches, must equal the whole repaint of the grown brush.
TEST(BrushCoverage, RepaintingOnlyWhereAStrokeGrewMatchesAWholeRepaint) {
  const BrushStroke soft{{0.2f, 0.3f, 0.25f, 0.35f}, 0.12f, 0.6f, false};
  const BrushStroke hard_eraser{{0.3f, 0.3f, 0.35f, 0.4f}, 0.08f, 0.0f, true};
  // Takes the stroke by value, so the original stays as the state before the growth.
  const auto grown = [](BrushStroke stroke, std::vector<float> more) {
    stroke.pts.insert(stroke.pts.end(), more.begin(), more.end());
    return stroke;
  };
  struct Case {
    const char *name;
    BrushMask before, after;
  } cases[] = {
      {"the only stroke grows", {{soft}}, {{grown(soft, {0.6f, 0.7f, 0.8f, 0.75f})}}},
      {"the last stroke grows over an earlier one",
       {{soft, hard_eraser}},
       {{soft, grown(hard_eraser, {0.22f, 0.32f, 0.1f, 0.9f})}}},
      {"a stroke starts with one point", {{soft}}, {{soft, BrushStroke{{0.21f, 0.31f}, 0.2f, 1.0f, false}}}},
      {"a one-point stroke grows",
       {{BrushStroke{{0.5f, 0.5f}, 0.1f, 0.5f, false}}},
       {{BrushStroke{{0.5f, 0.5f, 0.9f, 0.1f}, 0.1f, 0.5f, false}}}},
      {"strokes start on an empty brush", {}, {{soft, hard_eraser}}},
      {"nothing new", {{soft, hard_eraser}}, {{soft, hard_eraser}}},
  };
  constexpr std::uint32_t kWidth = 97, kHeight = 61;
  for (const Case &c : cases) {
    // A box comes back even when nothing was added; an empty optional would mean that a partial
    // repaint is not possible.
    const std::optional<PixelBox> box = brush_growth(c.before, c.after, kWidth, kHeight);
    ASSERT_TRUE(box.has_value()) << c.name;
    std::vector<float> raster = brush_coverage(c.before, kWidth, kHeight);
    // The raster still holds the brush before its growth. A box that missed a changed pixel would
    // leave the old value there, and the comparison below would find it.
    brush_coverage_into(c.after, kWidth, kHeight, raster, *box);
    const std::vector<float> whole = brush_coverage(c.after, kWidth, kHeight);
    for (std::size_t i = 0; i < whole.size(); ++i)
      ASSERT_NEAR(raster[i], whole[i], 1e-6f) << c.name << ", pixel " << i % kWidth << "," << i / kWidth;
  }
}

TEST(BrushCoverage, AnyOtherChangeAsksForAWholeRepaint) {
  const BrushStroke stroke{{0.2f, 0.3f, 0.25f, 0.35f}, 0.12f, 0.6f, false};
  // Applies one change to a copy of the stroke, so a case differs from its start in a single
  // respect.
  const auto with = [&](auto change) {
    BrushStroke changed = stroke;
    change(changed);
    return changed;
  };
  struct Case {
    const char *name;
    BrushMask before, after;
  } cases[] = {
      {"a stroke removed", {{stroke, stroke}}, {{stroke}}},
      {"an earlier stroke changed", {{stroke, stroke}}, {{with([](BrushStroke &s) { s.pts[0] = 0.9f; }), stroke}}},
      {"a point of the last stroke moved", {{stroke}}, {{with([](BrushStroke &s) { s.pts[2] = 0.9f; })}}},
      {"the last stroke resized", {{stroke}}, {{with([](BrushStroke &s) { s.size = 0.3f; })}}},
      {"the last stroke softened", {{stroke}}, {{with([](BrushStroke &s) { s.soft = 1.0f; })}}},
      {"the last stroke turned eraser", {{stroke}}, {{with([](BrushStroke &s) { s.erase = true; })}}},
  };
  // These changes alter coverage that is already painted, which a box around newly added points
  // would not reach.
  for (const Case &c : cases) EXPECT_FALSE(brush_growth(c.before, c.after, 97, 61).has_value()) << c.name;
}

TEST(BrushCoverage, RepaintingABoxLeavesThePixelsOutsideIt) {
  // The radius is 0.6 × 61 / 2 = 18.3 around (50, 30), so the dab covers the whole box and reaches
  // beyond it. Pixels such as (50, 35) would change if the box were ignored.
  const BrushMask brush{{BrushStroke{{0.5f, 0.5f}, 0.6f, 0.0f, false}}};
  std::vector<float> raster(101 * 61, 0.25f);
  brush_coverage_into(brush, 101, 61, raster, PixelBox{40, 20, 60, 30});
  const std::vector<float> whole = brush_coverage(brush, 101, 61);
  for (std::uint32_t y = 0; y < 61; ++y)
    for (std::uint32_t x = 0; x < 101; ++x) {
      // The box is half-open: columns 40 to 59 and rows 20 to 29 are repainted, column 60 and row
      // 30 are not.
      const bool inside = x >= 40 && x < 60 && y >= 20 && y < 30;
      ASSERT_EQ(at(raster, 101, x, y), inside ? at(whole, 101, x, y) : 0.25f) << x << "," << y;
    }
}

}  // namespace
}  // namespace vornel::edit
