/*
 * Checks the way from RAW file bytes to a developed photo: first the decisions taken from metadata
 * alone (extension, lens text, lens correction, white balance), then whole decodes. The whole
 * decodes run either against a scripted decoder process, whose log shows which requests were sent,
 * or against the real vornel-rawd on synthetic DNG bytes. decode_raw_full opens the file, develops
 * a frame and returns a float scene or, when given a long edge, a finished source. The scripted
 * tests also count Close requests, because the decoder's handle must be released once, on failure
 * or when the photo goes away.
 */
#include "core/raw_open.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/raw_source.h"
#include "core/triangle_resize.h"
#include "support/dng_opcode_builder.h"
#include "support/fake_decoder.h"
#include "support/raw_decoder_script.h"
#include "support/synthetic_dng.h"
#include "support/test_paths.h"
#include "srgb_camera.h"

namespace vornel::raw {
namespace {

using nlohmann::json;

// The match ignores case and covers the whole word: "dngx" and "dn" fail although one starts with
// a known extension and the other begins one.
TEST(RawOpen, RawExtensions) {
  for (const char *yes : {"CR3", "Dng", "dng", "raf", "NEF", "arw"}) EXPECT_TRUE(is_raw_extension(yes)) << yes;
  for (const char *no : {"dngx", "tif", "", "jpg", "dn"}) EXPECT_FALSE(is_raw_extension(no)) << no;
}

// A missing or zero focal length, or a maximum below the minimum, gives no text at all, while a
// missing or NaN aperture only drops the f-number.
TEST(RawOpen, LensesWithoutANameAreDescribedByRangeAndAperture) {
  struct Case {
    std::optional<float> min, max, aperture;
    std::optional<std::string> text;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Numbers are shown to one decimal, without a trailing zero: 18.04 becomes "18" and 4.4 stays
  // "4.4". The range 18 to 17.95 is refused although 17.95F also rounds to 18.0, so the order must
  // be checked on the raw values, before rounding.
  for (const Case &c :
       {Case{24, 70, 2.8F, "24-70mm f/2.8"}, Case{50, 50, 1.4F, "50mm f/1.4"}, Case{4.4F, 4.4F, std::nullopt, "4.4mm"},
        Case{18, 55, 3.5F, "18-55mm f/3.5"}, Case{18, 17.95F, 3.5F, std::nullopt}, Case{18.04F, 55, nan, "18-55mm"},
        Case{std::nullopt, 55, 4, std::nullopt}, Case{0, 55, 4, std::nullopt}}) {
    raw_proto::LensMeta lens;
    lens.min_focal = c.min;
    lens.max_focal = c.max;
    lens.max_aperture = c.aperture;
    EXPECT_EQ(describe_lens(lens), c.text) << c.text.value_or("(none)");
  }
}

TEST(RawOpen, PhotoLensMetaTrimsNamesAndFallsBackToTheDescription) {
  raw_proto::RawMeta meta;
  // In UTF-8 the no-break space is two bytes, C2 A0, so trimming only ASCII blanks would leave it
  // on the name.
  meta.make = "  NIKON CORPORATION\u00A0";
  meta.model = " \t ";
  // A name of blanks counts as no name, which sends the lens to the description built from its
  // range. No aperture is set, so the text ends after "mm".
  meta.lens.name = "   ";
  meta.lens.min_focal = 18;
  meta.lens.max_focal = 55;
  meta.lens.focal_length = 35;
  const auto lens = photo_lens_meta(meta);
  EXPECT_EQ(lens.camera_make, "NIKON CORPORATION");
  EXPECT_EQ(lens.camera_model, std::nullopt);
  EXPECT_EQ(lens.lens_description, "18-55mm");
  EXPECT_EQ(lens.focal_length, 35.0);
}

// The centre is off the middle and its two coordinates differ, so swapping x and y on the way to
// the correction fails the checks on cx and cy.
std::vector<std::uint8_t> warp_list(const std::vector<test::WarpPlaneParams> &planes) {
  return test::warp_rectilinear_opcode_list(planes, 0.4, 0.6);
}

// An embedded warp decides the correction before any lookup, but one that changes nothing is
// passed over. Two planes yield a single shared plane, while three or four yield one model with
// separate planes.
TEST(RawOpen, TheFilesOwnWarpComesFirst) {
  const test::WarpPlaneParams identity;
  test::WarpPlaneParams barrel;
  barrel.kr1 = -0.02;
  test::WarpPlaneParams red = barrel;
  red.kr0 = 1.001;
  struct Case {
    std::vector<test::WarpPlaneParams> planes;
    std::size_t model;  // index in DistortionModel; none: falls back to the database
  };
  // These follow the order of alternatives in the DistortionModel variant, so reordering the
  // variant means changing them too.
  const std::size_t kDngPlane = 0;
  const std::size_t kDngPlanes = 1;
  const Case cases[] = {
      {{identity, identity, identity}, std::numeric_limits<std::size_t>::max()},
      {{red, barrel}, kDngPlane},
      {{identity, barrel, barrel}, kDngPlanes},
      {{red, barrel, identity, barrel}, kDngPlanes},
  };
  for (const Case &c : cases) {
    raw_proto::RawMeta meta;
    meta.dng_opcode_list3 = warp_list(c.planes);
    const LensDecision decision = decide_lens(meta);
    // The metadata names no lens, so once the identity warp is passed over the fallback ends in
    // NoMetadata rather than NoProfile.
    if (c.model == std::numeric_limits<std::size_t>::max()) {
      EXPECT_FALSE(decision.correction);
      EXPECT_TRUE(std::holds_alternative<lens_status::NoMetadata>(decision.status));
      continue;
    }
    ASSERT_TRUE(decision.correction);
    EXPECT_EQ(decision.correction->model.index(), c.model);
    EXPECT_TRUE(std::holds_alternative<lens::Corners>(decision.correction->norm));
    EXPECT_EQ(decision.correction->cx, 0.4);
    EXPECT_EQ(decision.correction->cy, 0.6);
    // std::get throws if the status holds another alternative, so a wrong status fails here before
    // its fields are read.
    const auto &matched = std::get<lens_status::Matched>(decision.status);
    EXPECT_EQ(matched.lens_name, "Embedded DNG profile");
    EXPECT_EQ(matched.confidence, 1.0);
    EXPECT_FALSE(matched.from_database);
    EXPECT_EQ(source_word(decision.status), "dngOpcode");
  }
  // With two planes the first one wins: only red sets kr0 to 1.001, while barrel leaves it at its
  // default.
  raw_proto::RawMeta two;
  two.dng_opcode_list3 = warp_list({red, barrel});
  EXPECT_EQ(std::get<lens::DngPlane>(decide_lens(two).correction->model).plane.radial[0], 1.001);
}

// PtLens and Poly3 terms are rescaled by d, which is 1 minus the sum of the terms, so that the
// constant part of the polynomial becomes 1. Poly5 terms pass through unchanged.
TEST(RawOpen, DatabaseTermsBecomeNormalisedCorrections) {
  using lens_db::DistortionModel;
  const auto profile = [](DistortionModel model, double a, double b, double c) {
    lens_db::LensProfile p;
    p.maker = "Maker";
    p.model = "Lens 35mm";
    p.aspect_ratio = 4.0 / 3.0;
    // The single entry sits at 35 mm and every call asks for 35 mm, so no interpolation between
    // focal lengths blurs the expected terms.
    p.distortion = {{35, {model, a, b, c}}};
    return p;
  };
  // Here d = 1 - 0.5 - 0.25 - 0.25, which is exactly 0 in binary floating point. Rescaling would
  // divide by zero, so the result is a failed status with no correction.
  const LensDecision ptlens = decide_profile(profile(DistortionModel::PtLens, 0.5, 0.25, 0.25), 0.8, 35);
  EXPECT_FALSE(ptlens.correction);
  EXPECT_EQ(status_word(ptlens.status), "failed");

  // With one term d = 1 - 0.1 = 0.9, and k1 = 0.1 / 0.729, about 0.1372.
  const LensDecision poly3 = decide_profile(profile(DistortionModel::Poly3, 0.1, 0, 0), 0.8, 35);
  ASSERT_TRUE(poly3.correction);
  EXPECT_NEAR(std::get<lens::Poly3>(poly3.correction->model).k1, 0.1 / std::pow(0.9, 3), 1e-15);
  EXPECT_DOUBLE_EQ(std::get<lens::Aspect>(poly3.correction->norm).ratio, 4.0 / 3.0);
  const auto &matched = std::get<lens_status::Matched>(poly3.status);
  EXPECT_EQ(matched.lens_name, "Maker Lens 35mm");
  EXPECT_EQ(matched.confidence, 0.8);
  EXPECT_TRUE(matched.from_database);

  // All three terms enter d = 0.98, signs included, and the middle term is divided by its cube:
  // -0.02 / 0.941192, about -0.02125.
  const LensDecision pt = decide_profile(profile(DistortionModel::PtLens, 0.01, -0.02, 0.03), 1, 35);
  const double d = 1 - 0.01 + 0.02 - 0.03;
  EXPECT_NEAR(std::get<lens::PtLens>(pt.correction->model).k2, -0.02 / std::pow(d, 3), 1e-15);
  const LensDecision poly5 = decide_profile(profile(DistortionModel::Poly5, 0.01, -0.002, 0), 1, 35);
  EXPECT_EQ(std::get<lens::Poly5>(poly5.correction->model).k2, -0.002);
  EXPECT_EQ(status_word(decide_profile(lens_db::LensProfile{}, 1, 35).status), "failed");
}

using test::kCamXyz;
// Green is 1, so the red and blue gains can be corrected directly by their ratios to green.
constexpr Multipliers kCamMul{2.0F, 1.0F, 1.5F, 0.0F};

// The estimate averages pixels that are neither too dark nor too colourful and returns the as-shot
// balance unchanged when fewer than 64 remain. 63 usable pixels fail below and one more succeeds.
TEST(RawOpen, AutomaticWhiteBalanceNeedsEnoughNeutralMidTones) {
  const RawWhiteBalance as_shot = estimate_wb_from_coeffs(kCamXyz, kCamMul);
  // 300 floats are 100 pixels, enough in number, but black carries no colour to judge.
  EXPECT_EQ(automatic_white_balance(std::vector<float>(300, 0.0F), kCamXyz, kCamMul, as_shot), as_shot);
  // 63 usable pixels and a trailing partial one are not enough.
  std::vector<float> few;
  for (int i = 0; i < 63; ++i) few.insert(few.end(), {0.55F, 0.5F, 0.45F});
  few.insert(few.end(), {0.5F, 0.5F});
  EXPECT_EQ(automatic_white_balance(few, kCamXyz, kCamMul, as_shot), as_shot);
  // Warm mid-tones ask for more blue than the camera's own balance.
  std::vector<float> warm = few;
  // The list holds 63 * 3 + 2 = 191 floats. Cutting it to 189 drops the partial pixel, without
  // which the next values would be read out of step with their channels.
  warm.resize(63 * 3);
  warm.insert(warm.end(), {0.55F, 0.5F, 0.45F, 0.9F, 0.1F, 0.1F /* too saturated */});
  const RawWhiteBalance estimate = automatic_white_balance(warm, kCamXyz, kCamMul, as_shot);
  // Grey world scales each gain by green's mean over the channel's mean: red becomes 2 * 0.5 /
  // 0.55, about 1.818, and blue 1.5 * 0.5 / 0.45, about 1.667. The saturated last pixel must not
  // enter these means.
  Multipliers expected = kCamMul;
  expected[0] *= 0.5F / 0.55F;
  expected[2] *= 0.5F / 0.45F;
  const RawWhiteBalance want = estimate_wb_from_coeffs(kCamXyz, expected);
  EXPECT_NEAR(estimate.kelvin, want.kelvin, 50.0F);
  EXPECT_NEAR(estimate.tint, want.tint, 0.5F);
  EXPECT_LT(estimate.kelvin, as_shot.kelvin);
}

// Changing the balance after development means undoing the camera matrix, so the road is open only
// for three colours, an invertible matrix, and data that is neither raw colour nor already
// balanced.
TEST(RawOpen, GpuWhiteBalanceRoadNeedsAnInvertibleThreeColourMatrix) {
  struct Case {
    const char *what;
    std::uint32_t colors;
    bool raw_color, wb_applied;
    float scale;  // of rgb_cam's third row
    bool ok;
  };
  // Each failing row differs from "plain" in one field, so a failure names the condition that
  // broke. In the last row the determinant is 1 * 1 * 0 = 0.
  for (const Case &c : {Case{"plain", 3, false, false, 1, true}, Case{"four colours", 4, false, false, 1, false},
                        Case{"raw colour", 3, true, false, 1, false}, Case{"balance applied", 3, false, true, 1, false},
                        Case{"singular", 3, false, false, 0, false}}) {
    raw_proto::RawMeta meta;
    meta.colors = c.colors;
    meta.raw_color = c.raw_color;
    meta.as_shot_wb_applied = c.wb_applied;
    meta.rgb_cam[0][0] = 1;
    meta.rgb_cam[1][1] = 1;
    meta.rgb_cam[2][2] = c.scale;
    EXPECT_EQ(gpu_white_balance_ok(meta), c.ok) << c.what;
  }
}

// Runs decode_raw_full against a decoder that answers from a script. Each test must call
// use_script before decoding, since the client has no program to start until then.
class OpenThroughDecoder : public ::testing::Test {
 protected:
  // The scratch directory carries the test's name, which keeps the logs of different tests apart.
  // set_helper_path returns an error or nothing, so an empty result is success.
  void use_script(const std::vector<std::string> &script) {
    fake.emplace(test::scratch_dir(::testing::UnitTest::GetInstance()->current_test_info()->name()), script);
    ASSERT_FALSE(client.set_helper_path(fake->program()).has_value());
  }
  // Counts log lines equal to the whole request text, so a Close for another handle is not
  // counted.
  std::size_t count_of(const std::string &request) const {
    const auto log = fake->log();
    return static_cast<std::size_t>(std::count(log.begin(), log.end(), request));
  }

  // The content does not matter here, because the fake replies from its script whatever it is
  // sent.
  const std::vector<std::uint8_t> bytes{1, 2, 3, 4};
  rawd::DecoderClient client{std::chrono::seconds(10)};
  std::optional<test::FakeDecoder> fake;
};

// An error reply to Open is a verdict on the file: its message is passed on behind the
// "unsupported" prefix.
TEST_F(OpenThroughDecoder, DecoderRefusalIsUnsupported) {
  use_script({test::hello_reply(), R"(reply {"Error":{"message":"not a RAW file"}})"});
  const auto opened = decode_raw_full(bytes, client);
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error().display(), "unsupported or corrupt RAW file: not a RAW file");
}

// The script starts over with each new process, so the client's one retry meets the same exit and
// the file gets the blame.
TEST_F(OpenThroughDecoder, DecoderStoppingIsExplained) {
  use_script({test::hello_reply(), "exit"});
  const auto opened = decode_raw_full(bytes, client);
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error().display(),
            "unsupported or corrupt RAW file: the RAW decoder stopped on this file, which usually means it is "
            "malformed (failed to fill whole buffer)");
}

// A 2x1 frame needs 2 * 1 * 3 channels * 2 bytes = 12 bytes. The client passes a differing length
// on, so decode_raw_full has to compare it, and it must still release the handle that Open gave
// out.
TEST_F(OpenThroughDecoder, FailedFirstDevelopmentClosesTheFileOnce) {
  use_script({test::hello_reply(), test::opened_line(test::raw_meta_json(), 41),
              test::developed_line(2, 1, 1.0F, {1, 1, 1}, 11), R"(reply "Closed")"});
  const auto opened = decode_raw_full(bytes, client);
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error().display(),
            "RAW develop failed: the RAW decoder returned 11 bytes for a 2x1 frame, expected 12");
  EXPECT_EQ(count_of(R"({"Close":{"handle":41}})"), 1U);
}

TEST_F(OpenThroughDecoder, AShortFrameIsRefusedOnTheSourceRoadToo) {
  use_script({test::hello_reply(), test::opened_line(test::raw_meta_json(), 41),
              test::developed_line(2, 1, 1.0F, {1, 1, 1}, 11), R"(reply "Closed")"});
  // The long edge of 1600 asks for a finished source, which is built while the frame arrives. The
  // length check and the single Close must hold on that road as well.
  const auto opened = decode_raw_full(bytes, client, {}, 1600);
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error().display(),
            "RAW develop failed: the RAW decoder returned 11 bytes for a 2x1 frame, expected 12");
  EXPECT_EQ(count_of(R"({"Close":{"handle":41}})"), 1U);
}

TEST_F(OpenThroughDecoder, OpensWithBalancesShapeAndLensStatus) {
  json meta = test::raw_meta_json();
  // EXIF code 6 is a quarter turn, so the 16x8 frame becomes 8x16 and the stored index is 6 - 1 =
  // 5.
  meta["orientation"] = 6;
  meta["rgb_cam"] = {{1.1, 0, 0}, {0, 1, 0}, {0, 0, 0.9}};
  // A focal length alone is enough to count as lens metadata, so the lookup ends in "noProfile"
  // rather than "noMetadata".
  meta["lens"] = {{"focal_length", 35}};
  use_script({test::hello_reply(), test::opened_line(meta, 5), test::developed_line(16, 8, 0.75F, {2.0F, 1.0F, 1.5F}),
              R"(reply "Closed")"});
  {
    auto opened = decode_raw_full(bytes, client);
    ASSERT_TRUE(opened.has_value()) << opened.error().display();
    const RawPhoto &photo = opened.value().photo;
    EXPECT_EQ(photo.width, 8U);
    EXPECT_EQ(photo.height, 16U);
    EXPECT_EQ(photo.orientation, 5);
    EXPECT_EQ(photo.scene_wb_scale, (std::array<float, 3>{2.0F, 1.0F, 1.5F}));
    EXPECT_TRUE(photo.gpu_wb_ok);
    EXPECT_FALSE(photo.shading);
    EXPECT_EQ(status_word(photo.lens_status), "noProfile");
    EXPECT_FALSE(photo.lens);
    // Exact equality holds because the scripted metadata leads to the same matrix and multipliers
    // as the constants used here.
    const RawWhiteBalance as_shot = estimate_wb_from_coeffs(kCamXyz, kCamMul);
    EXPECT_EQ(photo.as_shot, as_shot);
    // The colour matrix tints the grey filler warm: the grey world cools it.
    EXPECT_LT(photo.auto_wb.kelvin, as_shot.kelvin);
    // The matrix is diagonal, so red is just 1.1 times the filler and nothing from green or blue
    // mixes in.
    EXPECT_FLOAT_EQ(opened.value().scene.pixels[0], 1.1F * test::filler_value(0.75F));
    // The copy shares the open file with the original. Nothing is closed while either lives, and
    // leaving the block must send one Close, not one for each photo.
    const RawPhoto copy = photo;
    EXPECT_EQ(count_of(R"({"Close":{"handle":5}})"), 0U);
  }
  EXPECT_EQ(count_of(R"({"Close":{"handle":5}})"), 1U);
}

TEST(RawOpenSyntheticDng, RealDecoderDeliversWarpShadingAndOrientation) {
  rawd::DecoderClient decoder;
  ASSERT_FALSE(decoder.set_helper_path(test::bin_dir() / "vornel-rawd").has_value());
  // The sensor picture is landscape, 64x48, so a width below the height afterwards proves that the
  // orientation was applied.
  test::SyntheticDngOptions options;
  options.orientation = 6;
  options.width = 64;
  options.height = 48;
  // One plane with a scale of 1 and a bend of -0.02: enough to differ from the identity, which
  // would be passed over.
  options.opcode_list3 = test::warp_rectilinear_opcode_list({{1, -0.02, 0, 0, 0, 0}});
  test::GainMapParams map;
  // The gain is the same everywhere but not 1, so the map still changes the picture and must be
  // reported as shading.
  map.gains = {1.2F, 1.2F, 1.2F, 1.2F};
  options.opcode_list2 = test::gain_map_opcode_list({map});
  const test::SyntheticDng dng = test::make_synthetic_dng(options);

  const auto opened = decode_raw_full(dng.bytes, decoder);
  ASSERT_TRUE(opened.has_value()) << opened.error().display();
  const RawPhoto &photo = opened.value().photo;
  EXPECT_LT(photo.width, photo.height);
  EXPECT_EQ(photo.orientation, 5);
  EXPECT_EQ(status_word(photo.lens_status), "matched");
  EXPECT_EQ(source_word(photo.lens_status), "dngOpcode");
  ASSERT_TRUE(photo.lens);
  EXPECT_TRUE(photo.shading);
  EXPECT_GE(photo.as_shot.kelvin, kMinKelvin);
  EXPECT_LE(photo.as_shot.kelvin, kMaxKelvin);
  EXPECT_EQ(opened.value().scene.pixels.size(), std::size_t{photo.width} * photo.height * 3);
}

TEST(RawOpenSyntheticDng, GreyWorldFollowsTheCastOfTheScene) {
  rawd::DecoderClient decoder;
  ASSERT_FALSE(decoder.set_helper_path(test::bin_dir() / "vornel-rawd").has_value());
  enum class Cast { Neutral, Warm, Cool, TooSaturated };
  struct Case {
    std::array<std::uint16_t, 3> scene;  // sensor values of every pixel
    Cast cast;
  };
  // Under the camera's balance (as-shot neutral 0.5, 1, 0.75) the first scene
  // is grey, warm, cool, or too colourful to count as grey.
  for (const Case &c : {Case{{1000, 2000, 1500}, Cast::Neutral}, Case{{1100, 2000, 1400}, Cast::Warm},
                        Case{{1000, 2000, 1600}, Cast::Cool}, Case{{1600, 2000, 1100}, Cast::TooSaturated}}) {
    test::SyntheticDngOptions options;
    // Dividing by this neutral gives gains of 2, 1 and 1.333. The warm scene 1100, 2000, 1400 then
    // becomes about 2200, 2000, 1867, with red above green and blue below it.
    options.as_shot_neutral = {0.5F, 1.0F, 0.75F};
    options.scene = [&](std::uint32_t, std::uint32_t) { return c.scene; };
    const auto opened = decode_raw_full(test::make_synthetic_dng(options).bytes, decoder);
    ASSERT_TRUE(opened.has_value()) << opened.error().display();
    const RawPhoto &photo = opened.value().photo;
    EXPECT_EQ(status_word(photo.lens_status), "noMetadata");
    switch (c.cast) {
      case Cast::Neutral:
        EXPECT_NEAR(photo.auto_wb.kelvin, photo.as_shot.kelvin, 100.0F);
        EXPECT_NEAR(photo.auto_wb.tint, photo.as_shot.tint, 3.0F);
        break;
      case Cast::Warm: EXPECT_LT(photo.auto_wb.kelvin, photo.as_shot.kelvin - 300.0F); break;
      case Cast::Cool: EXPECT_GT(photo.auto_wb.kelvin, photo.as_shot.kelvin + 300.0F); break;
      // Every pixel has the same rejected colour, so none is left to average and the as-shot
      // balance comes back exactly.
      case Cast::TooSaturated: EXPECT_EQ(photo.auto_wb, photo.as_shot); break;
    }
  }
}

// Decodes the same bytes twice, once to a scene and once to a source, and demands identical
// results. Any change to the conversion, the reduction or the order of steps on one road must be
// made on the other.
TEST(RawOpenSyntheticDng, TheSourceMadeWhileTheFrameArrivesIsTheSceneConverted) {
  rawd::DecoderClient decoder;
  ASSERT_FALSE(decoder.set_helper_path(test::bin_dir() / "vornel-rawd").has_value());
  // Taller than the bands the decoder sends and the pieces the engine reads,
  // shaded, with fine detail and clipped highlights (which the grey world
  // rolls off).
  test::SyntheticDngOptions options;
  options.width = 640;
  options.height = 700;
  options.scene = [](std::uint32_t x, std::uint32_t y) {
    // The XOR pattern stays within 0 to 255, so the largest value below is green's 1800 + 699 +
    // 255 = 2754, far under the 16000 of the clipped blocks.
    const auto detail = static_cast<std::uint16_t>(((x / 3) ^ (y / 5)) & 0xff);
    if ((x / 50 + y / 70) % 7 == 0) return std::array<std::uint16_t, 3>{16000, 16000, 16000};
    return std::array<std::uint16_t, 3>{static_cast<std::uint16_t>(900 + x + detail),
                                        static_cast<std::uint16_t>(1800 + y + detail),
                                        static_cast<std::uint16_t>(1400 + (x + y) / 2 + detail)};
  };
  test::GainMapParams map;
  // The map has to span the whole picture, and its four gains differ, so a band shaded with the
  // wrong row offset would show up.
  map.bottom = options.height;
  map.right = options.width;
  map.gains = {1.0F, 1.3F, 1.1F, 1.5F};
  options.opcode_list2 = test::gain_map_opcode_list({map});
  const auto bytes = test::make_synthetic_dng(options).bytes;

  const auto scene = decode_raw_full(bytes, decoder);
  ASSERT_TRUE(scene.has_value()) << scene.error().display();
  ASSERT_FALSE(scene.value().source);
  // The longer side of 700 shrinks to 200, a factor of 3.5, which takes the other side from 640 to
  // about 183.
  const std::uint32_t long_edge = 200;
  const auto source = decode_raw_full(bytes, decoder, {}, long_edge);
  ASSERT_TRUE(source.has_value()) << source.error().display();
  ASSERT_TRUE(source.value().source);
  EXPECT_TRUE(source.value().scene.pixels.empty());

  const RawPhoto &photo = source.value().photo;
  const SceneImage &developed = scene.value().scene;
  ASSERT_TRUE(photo.shading);
  EXPECT_EQ(photo.width, developed.width);
  EXPECT_EQ(photo.height, developed.height);
  EXPECT_EQ(photo.scene_wb_scale, scene.value().photo.scene_wb_scale);
  // The automatic balance must not depend on the road either, although one road sees the frame
  // only piece by piece.
  EXPECT_EQ(photo.auto_wb, scene.value().photo.auto_wb);

  // Bit for bit what installing and reducing the scene would have made.
  const DevelopedSource &made = *source.value().source;
  ASSERT_TRUE(made.texels);
  const auto texels = made.texels->bytes();
  EXPECT_TRUE(std::ranges::equal(texels, scene_to_rgba16f_bytes(developed)));
  const ReducedSize size = reduced_size(developed.width, developed.height, long_edge);
  ASSERT_TRUE(made.reduced);
  // The sizes must match before the pixels are compared, as the reference buffer below is laid out
  // from this size.
  ASSERT_EQ(made.reduced->width, size.width);
  ASSERT_EQ(made.reduced->height, size.height);
  std::vector<float> reduced(std::size_t{size.width} * size.height * 3);
  // The reference reduces the float scene, not the half-float texels, so a reduction made from
  // already rounded values would differ.
  triangle_resize_into(developed.pixels, 3, developed.width, developed.height, size.width, size.height, reduced);
  EXPECT_TRUE(std::ranges::equal(made.reduced->pixels, reduced));

  // A scene no larger than the long edge is not reduced.
  const auto whole = decode_raw_full(bytes, decoder, {}, 700);
  ASSERT_TRUE(whole.has_value()) << whole.error().display();
  EXPECT_FALSE(whole.value().source->reduced);
}

}  // namespace
}  // namespace vornel::raw
