/*
 * Feeds hand-built DNG opcode lists through the gain map code and checks the gain that reaches a
 * pixel. parse_gain_maps turns the bytes into maps and leaves out unusable ones.
 * ShadingCorrection::resolve assigns maps to red, green and blue, or returns nothing when no
 * correction applies. shade_pixel and RowShader then apply the result, so a change in parsing can
 * also show up in the later groups. Default GainMapParams describe a usable map, and the tests
 * alter the fields they are about.
 */
#include "core/shading.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "support/dng_opcode_builder.h"

namespace vornel::shading {
namespace {

using test::DngOpcodeListBuilder;
using test::GainMapParams;
using test::kGainMapId;

constexpr std::array<std::uint32_t, 2> kOrigin{0, 0};
constexpr std::array<std::uint32_t, 2> kActive{100, 100};
// High enough that no gained test value reaches it, which keeps the clip level out of tests that
// pass no cap.
constexpr std::array<float, 3> kNoCap{1e9F, 1e9F, 1e9F};
constexpr CfaPattern kRggb{0, 1, 1, 2};

// Takes the pixel by value because shade_pixel works in place, so callers can pass a literal and
// compare the returned copy.
std::array<float, 3> shaded(const ShadingCorrection &c, std::uint32_t x, std::uint32_t y, std::array<float, 3> rgb,
                            const std::array<float, 3> &cap = kNoCap) {
  shade_pixel(c, x, y, rgb, cap);
  return rgb;
}

// A broken opcode ends the reading. The second claims 100000 bytes, so the third is not kept
// although it is well formed, while the first survives.
TEST(GainMapReading, TruncatedListKeepsTheOpcodesBeforeTheBreak) {
  GainMapParams first;
  first.gains = {2, 2, 2, 2};
  DngOpcodeListBuilder builder;
  builder.add(kGainMapId, first.bytes())
      .add(kGainMapId, GainMapParams{}.bytes(), 100000)  // runs past the end
      .add(kGainMapId, GainMapParams{}.bytes());
  const auto maps = parse_gain_maps(builder.build(3));
  ASSERT_EQ(maps.size(), 1U);
  EXPECT_EQ(maps[0].gains[0], 2.0F);
  EXPECT_TRUE(parse_gain_maps({}).empty());
  EXPECT_TRUE(parse_gain_maps(DngOpcodeListBuilder{}.add(kGainMapId, first.bytes()).build(0)).empty());
}

TEST(GainMapReading, SkipsUnusableMapsAndKeepsTheRest) {
  struct Case {
    const char *what;
    GainMapParams map;
    bool kept;
  };
  auto with = [](auto change) {
    GainMapParams m;
    change(m);
    return m;
  };
  // A single row has no step to the next one, so its spacing is not judged and reads back as 1,
  // with origin 0. Negative zero is kept because it does not compare less than zero.
  const Case cases[] = {
      {"single row ignores its stored spacing", with([](auto &m) {
         m.points_v = 1;
         m.spacing_v = 0;
         m.gains = {1.5F, 1.5F};
       }),
       true},
      {"zero horizontal spacing with two points", with([](auto &m) { m.spacing_h = 0; }), false},
      {"NaN spacing", with([](auto &m) { m.spacing_v = std::nan(""); }), false},
      {"infinite origin", with([](auto &m) { m.origin_h = INFINITY; }), false},
      {"zero pitch", with([](auto &m) { m.row_pitch = 0; }), false},
      {"five planes", with([](auto &m) { m.planes = 5; }), false},
      {"zero map planes", with([](auto &m) { m.map_planes = 0; }), false},
      {"negative gain", with([](auto &m) { m.gains[2] = -0.1F; }), false},
      {"NaN gain", with([](auto &m) { m.gains[1] = std::nanf(""); }), false},
      {"zero and negative zero gains", with([](auto &m) {
         m.gains = {0.0F, -0.0F, 1, 1};
       }),
       true},
      {"too few gain bytes", with([](auto &m) { m.gains.pop_back(); }), false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(parse_gain_maps(test::gain_map_opcode_list({c.map})).size(), c.kept ? 1U : 0U) << c.what;
  }
  const auto single_row = parse_gain_maps(test::gain_map_opcode_list({cases[0].map}));
  EXPECT_EQ(single_row[0].map_spacing_v, 1.0);
  EXPECT_EQ(single_row[0].map_origin_v, 0.0);
}

TEST(GainMapReading, GainCountIsCheckedInSixtyFourBits) {
  // 65536 × 65536 × 4 wraps to 0 in 32 bits, which would pass the size check
  // with no gains at all.
  GainMapParams huge;
  huge.points_v = 65536;
  huge.points_h = 65536;
  huge.map_planes = 4;
  huge.gains.clear();
  EXPECT_TRUE(parse_gain_maps(test::gain_map_opcode_list({huge})).empty());
  // Just over the limit of 4194304 gains, with parameter bytes to spare.
  GainMapParams over;
  over.points_v = 2049;
  over.points_h = 2048;
  // 2049 × 2048 is 4196352, which is 2048 over the limit. All the gains are present, so the limit
  // is the only reason left to refuse the map.
  over.gains.assign(2049 * 2048, 1.5F);
  EXPECT_TRUE(parse_gain_maps(test::gain_map_opcode_list({over})).empty());
}

// Gains of 1 throughout, an active area with a zero side, and an empty list all resolve to no
// correction. The second case uses the default map, which does resolve with kActive in a later
// test.
TEST(ShadingResolve, IgnoresUnityMapsAndNeedsAnActiveArea) {
  GainMapParams unity;
  unity.gains = {1, 1, 1, 1};
  EXPECT_FALSE(ShadingCorrection::resolve(test::gain_map_opcode_list({unity}), std::nullopt, kOrigin, kActive));
  EXPECT_FALSE(
      ShadingCorrection::resolve(test::gain_map_opcode_list({GainMapParams{}}), std::nullopt, kOrigin, {0, 100}));
  EXPECT_FALSE(ShadingCorrection::resolve({}, std::nullopt, kOrigin, kActive));
}

// Each map covers one cell of the pattern, and its top and left decide the channel: cell (1, 1) is
// blue and takes map 3. An RGB pixel has a single green value, so the two green maps act on it as
// their mean, (1.2 + 1.6) / 2 = 1.4.
TEST(ShadingResolve, PitchTwoMapsFollowTheirCfaCell) {
  std::vector<GainMapParams> maps;
  const std::array<std::array<std::uint32_t, 2>, 4> cells{{{0, 0}, {0, 1}, {1, 0}, {1, 1}}};
  const std::array<float, 4> gains{2.0F, 1.2F, 1.6F, 3.0F};
  for (int i = 0; i < 4; ++i) {
    GainMapParams m;
    m.top = cells[i][0];
    m.left = cells[i][1];
    m.row_pitch = m.col_pitch = 2;
    m.gains.assign(4, gains[i]);
    maps.push_back(m);
  }
  const auto c = ShadingCorrection::resolve(test::gain_map_opcode_list(maps), kRggb, kOrigin, kActive);
  ASSERT_TRUE(c);
  ASSERT_EQ(c->channel_maps[0].size(), 1U);
  ASSERT_EQ(c->channel_maps[1].size(), 2U);
  ASSERT_EQ(c->channel_maps[2].size(), 1U);
  EXPECT_EQ(c->channel_maps[2][0].map, 3U);
  const auto out = shaded(*c, 10, 10, {0.1F, 0.1F, 0.1F});
  EXPECT_FLOAT_EQ(out[0], 0.2F);
  EXPECT_FLOAT_EQ(out[1], 0.1F * 1.4F);  // mean of the two green maps
  EXPECT_FLOAT_EQ(out[2], 0.3F);
}

// Pitch 3, unequal pitches and colour code 5 fit none of the three channels. A good map beside one
// of the first two is dropped with it, though alone it resolves, as the last check shows.
TEST(ShadingResolve, LayoutsRgbCannotExpressDropTheWholeCorrection) {
  GainMapParams good;
  GainMapParams pitch3 = good;
  pitch3.row_pitch = pitch3.col_pitch = 3;
  GainMapParams unequal = good;
  unequal.col_pitch = 2;
  GainMapParams unknown_colour = good;
  unknown_colour.row_pitch = unknown_colour.col_pitch = 2;
  EXPECT_FALSE(ShadingCorrection::resolve(test::gain_map_opcode_list({good, pitch3}), kRggb, kOrigin, kActive));
  EXPECT_FALSE(ShadingCorrection::resolve(test::gain_map_opcode_list({good, pitch3}), std::nullopt, kOrigin, kActive));
  EXPECT_FALSE(ShadingCorrection::resolve(test::gain_map_opcode_list({unequal, good}), kRggb, kOrigin, kActive));
  EXPECT_FALSE(ShadingCorrection::resolve(test::gain_map_opcode_list({unknown_colour}), CfaPattern{5, 1, 1, 2}, kOrigin,
                                          kActive));
  EXPECT_TRUE(ShadingCorrection::resolve(test::gain_map_opcode_list({good}), kRggb, kOrigin, kActive));
}

// Map plane i goes to image plane 1 + i here, so green gets 0, blue gets 1 and red has none. With
// planes = 4 the range runs past blue, but nothing beyond it is assigned and two entries remain.
TEST(ShadingResolve, PlaneRuleStopsAtBlue) {
  GainMapParams m;
  m.plane = 1;
  m.planes = 2;
  m.map_planes = 2;
  m.gains.assign(8, 1.5F);
  auto c = ShadingCorrection::resolve(test::gain_map_opcode_list({m}), std::nullopt, kOrigin, kActive);
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->channel_maps[0].empty());
  ASSERT_EQ(c->channel_maps[1].size(), 1U);
  ASSERT_EQ(c->channel_maps[2].size(), 1U);
  EXPECT_EQ(c->channel_maps[1][0].map_plane, 0U);
  EXPECT_EQ(c->channel_maps[2][0].map_plane, 1U);
  m.planes = 4;
  c = ShadingCorrection::resolve(test::gain_map_opcode_list({m}), std::nullopt, kOrigin, kActive);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->channel_maps[1].size() + c->channel_maps[2].size(), 2U);
}

TEST(ShadePixel, InterpolatesInsideTheGridAndHoldsTheEdges) {
  // 2 × 2 points, from 0.25 to 0.75 of the active area in both directions.
  GainMapParams m;
  m.spacing_v = m.spacing_h = 0.5;
  m.origin_v = m.origin_h = 0.25;
  // Points are stored row by row, so 2 is to the right of 1 and 3 is below it.
  m.gains = {1.0F, 2.0F, 3.0F, 4.0F};
  const auto c = ShadingCorrection::resolve(test::gain_map_opcode_list({m}), std::nullopt, {10, 20}, {100, 100});
  ASSERT_TRUE(c);
  struct Case {
    std::uint32_t x, y;
    float want;
  };
  // Frame (x, y) sits at (x + 10.5, y + 20.5) / 100 of the active area.
  for (const Case &k : {Case{0, 0, 1.0F},        // before the origin: first point
                        Case{14, 4, 1.0F},       // exactly at the origin
                        Case{80, 70, 4.0F},      // beyond the last point
                        Case{65, 4, 2.0F},       // past the last column, first row
                        Case{39, 29, 2.47F}}) {  // fractions 0.49 in both directions
    // For (39, 29) both positions are 0.495, and (0.495 − 0.25) / 0.5 is 0.49, so the gain is 1 +
    // 0.49 × 1 + 0.49 × 2 = 2.47.
    EXPECT_NEAR(shaded(*c, k.x, k.y, {0.1F, 0, 0})[0], 0.1F * k.want, 1e-6F) << k.x << "," << k.y;
  }
}

// bottom is exclusive: row 15 is doubled and row 20 is unchanged.
TEST(ShadePixel, AreaLimitsTheMap) {
  GainMapParams m;
  m.top = 10;
  m.bottom = 20;
  m.left = 0;
  m.right = 100;
  m.gains.assign(4, 2.0F);
  const auto c = ShadingCorrection::resolve(test::gain_map_opcode_list({m}), std::nullopt, kOrigin, kActive);
  ASSERT_TRUE(c);
  EXPECT_FLOAT_EQ(shaded(*c, 5, 15, {0.2F, 0, 0})[0], 0.4F);
  EXPECT_FLOAT_EQ(shaded(*c, 5, 20, {0.2F, 0, 0})[0], 0.2F);
}

TEST(ShadePixel, CraftedSpacingSaturatesToTheLastPoint) {
  // t = v / 1e-300 is far beyond any integer: the last row and column apply.
  GainMapParams m;
  m.spacing_v = m.spacing_h = 1e-300;
  m.gains = {1.0F, 1.0F, 1.0F, 3.0F};
  const auto c = ShadingCorrection::resolve(test::gain_map_opcode_list({m}), std::nullopt, kOrigin, kActive);
  ASSERT_TRUE(c);
  // The result is 0.1 × 3, the gain of the last point. Converting a position this large straight
  // to an integer would be undefined behaviour.
  EXPECT_FLOAT_EQ(shaded(*c, 50, 50, {0.1F, 0, 0})[0], 0.3F);
}

// The cap limits the gain, not the pixel. 0.4 × 1.5 = 0.6 stops at 0.5, while 0.6 already lies
// above the cap and is neither raised nor cut. A gain below 1 applies in full and gives 0.3.
TEST(ShadePixel, GainNeverPushesPastTheClipLevel) {
  GainMapParams m;
  m.gains.assign(4, 1.5F);
  const auto up = ShadingCorrection::resolve(test::gain_map_opcode_list({m}), std::nullopt, kOrigin, kActive);
  m.gains.assign(4, 0.5F);
  const auto down = ShadingCorrection::resolve(test::gain_map_opcode_list({m}), std::nullopt, kOrigin, kActive);
  ASSERT_TRUE(up && down);
  const std::array<float, 3> cap{0.5F, 0.5F, 0.5F};
  EXPECT_FLOAT_EQ(shaded(*up, 1, 1, {0.4F, 0, 0}, cap)[0], 0.5F);
  EXPECT_FLOAT_EQ(shaded(*up, 1, 1, {0.6F, 0, 0}, cap)[0], 0.6F);
  EXPECT_FLOAT_EQ(shaded(*down, 1, 1, {0.6F, 0, 0}, cap)[0], 0.3F);
}

}  // namespace
}  // namespace vornel::shading

namespace vornel::shading {
namespace {

TEST(RowShading, ShadesExactlyAsPixelByPixel) {
  GainMapParams vignette;
  vignette.points_v = 3;
  vignette.points_h = 4;
  vignette.spacing_v = 0.5;
  vignette.spacing_h = 1.0 / 3;
  vignette.planes = 3;
  vignette.map_planes = 3;
  vignette.gains.clear();
  for (int i = 0; i < 36; ++i) vignette.gains.push_back(1.0F + 0.037F * static_cast<float>(i % 11));
  // Acts on green alone and covers part of the frame, so some rows, and the leading pixels of
  // others, fall outside it.
  GainMapParams patch;
  patch.top = 20;
  patch.bottom = 30;
  patch.left = 5;
  patch.right = 40;
  patch.plane = 1;
  patch.gains = {0.5F, 2.0F, 1.25F, 0.75F};
  const auto c =
      ShadingCorrection::resolve(test::gain_map_opcode_list({vignette, patch}), std::nullopt, {3, 11}, {48, 40});
  ASSERT_TRUE(c);
  const std::uint32_t width = 37;
  const RowShader rows(*c, width);
  const std::array<float, 3> cap{0.9F, 0.8F, 1.1F};
  for (std::uint32_t y = 0; y < 23; ++y) {
    std::vector<float> row;
    for (std::uint32_t x = 0; x < width; ++x) row.insert(row.end(), {0.1F * (x % 7), 0.05F * (y % 9), 0.3F});
    std::vector<float> expected = row;
    for (std::uint32_t x = 0; x < width; ++x)
      shade_pixel(*c, x, y, std::span<float, 3>(expected.data() + x * 3, 3), cap);
    rows.shade_row(y, row, cap);
    // Equality is exact, so the row path has to round just as shade_pixel does; reordering the
    // arithmetic in either one can break this.
    ASSERT_EQ(row, expected) << "row " << y;
  }
}

}  // namespace
}  // namespace vornel::shading
