/*
 * Checks the way from a decoded RAW frame to a scene image. The first tests call develop_frame and
 * its helpers directly on tiny frames, covering length checks, gain, colour matrix, shading,
 * orientation and manual distortion. The fixture at the end runs the same development through a
 * DecoderClient talking to a scripted decoder, and reads the logged requests back to see which
 * white balance was sent.
 */
#include "core/raw_develop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "core/highlight.h"
#include "support/fake_decoder.h"
#include "support/raw_decoder_script.h"
#include "support/test_paths.h"

namespace vornel::raw {
namespace {

rawd::DevelopedFrame frame_of(std::uint32_t w, std::uint32_t h, std::vector<std::array<std::uint16_t, 3>> samples,
                              float gain = 1.0F, std::array<float, 3> wb_scale = {1, 1, 1}) {
  rawd::DevelopedFrame frame{w, h, gain, wb_scale, {}};
  for (const auto &px : samples) {
    // Each sample is stored low byte first, so a pixel takes six bytes.
    for (std::uint16_t s : px) {
      frame.pixels.push_back(static_cast<std::uint8_t>(s));
      frame.pixels.push_back(static_cast<std::uint8_t>(s >> 8));
    }
  }
  return frame;
}

TEST(RawDevelopFrame, RefusesFramesWithoutTheirPixels) {
  struct Case {
    rawd::DevelopedFrame frame;
    std::string display;
  };
  rawd::DevelopedFrame eleven{2, 1, 1.0F, {1, 1, 1}, ImageBytes(11)};
  rawd::DevelopedFrame no_width{0, 4, 1.0F, {1, 1, 1}, ImageBytes(24)};
  rawd::DevelopedFrame empty{2, 2, 1.0F, {1, 1, 1}, {}};
  // 2³² × 2³² × 6 overflows 64 bits: the expected length saturates.
  rawd::DevelopedFrame huge{0xFFFFFFFF, 0xFFFFFFFF, 1.0F, {1, 1, 1}, ImageBytes(6)};
  // A 2x1 frame needs 2 × 1 × 6 = 12 bytes. Missing pixels or a zero side are reported before the
  // lengths are compared: the empty 2x2 frame is also 24 bytes short, yet gets the "no pixels"
  // message.
  const Case cases[] = {
      {eleven, "RAW develop failed: the RAW decoder returned 11 bytes for a 2x1 frame, expected 12"},
      {no_width, "decoded RAW had no pixels"},
      {empty, "decoded RAW had no pixels"},
      {huge,
       "RAW develop failed: the RAW decoder returned 6 bytes for a 4294967295x4294967295 frame, expected "
       "18446744073709551615"},
  };
  for (const Case &c : cases) {
    const auto result = develop_frame(c.frame, {});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().display(), c.display);
  }
}

TEST(RawDevelopFrame, ScalesByGainThenAppliesTheColourMatrix) {
  DevelopSettings settings;
  // The single 0.5 tells rows from columns. Scaled samples are 2.0 and about 1.0, so red becomes
  // 2.0 + 0.5 × 1.0 = 2.5; with the matrix transposed it would stay 2.0. Values above 1 are not
  // cut off.
  settings.colour_matrix = Matrix3{{{1, 0.5F, 0}, {0, 1, 0}, {0, 0, 2}}};
  const auto result = develop_frame(frame_of(1, 1, {{65535, 32768, 0}}, 2.0F), settings);
  ASSERT_TRUE(result.has_value());
  const auto &px = result.value().pixels;
  EXPECT_FLOAT_EQ(px[0], 2.0F + 0.5F * 32768 * (2.0F / 65535));
  EXPECT_FLOAT_EQ(px[1], 32768 * (2.0F / 65535));
  EXPECT_EQ(px[2], 0.0F);
}

TEST(RawDevelopFrame, ShadingStopsAtEachChannelsClipLevel) {
  // A gain of 10 everywhere, so every shaded value runs into its cap.
  shading::ShadingCorrection boost;
  shading::GainMap map;
  map.planes = 3;
  map.row_pitch = map.col_pitch = 1;
  map.map_points_v = map.map_points_h = 1;
  map.map_spacing_v = map.map_spacing_h = 1.0;
  map.map_planes = 3;
  map.gains = {10, 10, 10};
  boost.maps = {map};
  boost.channel_maps = {{{{0, 0}}, {{0, 1}}, {{0, 2}}}};
  boost.active_size = {1, 1};
  DevelopSettings settings;
  // The settings take the address, so boost has to live until the last develop_frame call.
  settings.shading = &boost;
  struct Case {
    std::array<float, 3> wb_scale;
    std::array<float, 3> cap;
  };
  // The sample is 13107 / 65535 = 0.2, and the gain lifts it to 2.0, above each cap. A cap is the
  // channel's scale divided by the largest one, so 2, 1 and 1.5 give 1, 0.5 and 0.75. With a zero
  // in the scale all caps are 1, where the division would have made red 0.
  for (const Case &c : {Case{{2.0F, 1.0F, 1.5F}, {1.0F, 0.5F, 0.75F}}, Case{{0.0F, 1.0F, 1.0F}, {1, 1, 1}}}) {
    const auto result = develop_frame(frame_of(1, 1, {{13107, 13107, 13107}}, 1.0F, c.wb_scale), settings);
    ASSERT_TRUE(result.has_value());
    for (int ch = 0; ch < 3; ++ch) EXPECT_FLOAT_EQ(result.value().pixels[ch], c.cap[ch]) << ch;
  }
}

TEST(RawDevelopOrientation, EveryIndexFlipsThenTransposes) {
  // A 4 × 2 scene whose pixel at (x, y) holds x + 4y.
  SceneImage scene{4, 2, {}};
  for (int i = 0; i < 8; ++i) scene.pixels.insert(scene.pixels.end(), {float(i), float(i), float(i)});
  struct Case {
    std::uint8_t index;
    std::uint32_t width;
    float first, second;
  };
  // Indices 0 to 3 are none, mirrored, turned by half and upside down; 4 to 7 do the same flips
  // and then swap the axes, with the upside-down one at 5 and the mirrored one at 7 as in 1 and 3.
  // For index 5 the flipped rows are 4 5 6 7 and 0 1 2 3, so the first output row is 4, 0.
  for (const Case &c : {Case{0, 4, 0, 1}, Case{1, 4, 3, 2}, Case{2, 4, 7, 6}, Case{3, 4, 4, 5}, Case{4, 2, 0, 4},
                        Case{5, 2, 4, 0}, Case{6, 2, 7, 3}, Case{7, 2, 3, 7}}) {
    const SceneImage out = orient_scene(scene, c.index);
    EXPECT_EQ(out.width, c.width) << int(c.index);
    EXPECT_EQ(out.height, 8 / c.width) << int(c.index);
    EXPECT_EQ(out.pixels[0], c.first) << int(c.index);
    EXPECT_EQ(out.pixels[3], c.second) << int(c.index);
  }
}

TEST(RawDevelopFrame, OrientationSixTurnsTheFrameClockwise) {
  std::vector<std::array<std::uint16_t, 3>> samples;
  for (std::uint16_t i = 0; i < 8; ++i) samples.push_back({i, i, i});
  DevelopSettings settings;
  settings.orientation = orientation_index(6);
  // A gain of 65535 cancels the division by 65535, so a sample of 4 develops to 4.0.
  const auto result = develop_frame(frame_of(4, 2, samples, 65535.0F), settings);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result.value().width, 2U);
  EXPECT_EQ(result.value().height, 4U);
  EXPECT_FLOAT_EQ(result.value().pixels[0], 4.0F);  // the delivered bottom-left pixel
}

TEST(RawDevelopDistortion, ManualSliderIsClampedAndScaled) {
  struct Case {
    double slider;
    std::optional<double> k;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // The slider is held to ±100 and divided by 1000, so 150 gives k = 0.1 and k1 = 0.1 / 0.9³ =
  // 0.137. Infinity is not clamped but gives no correction, just like zero and NaN.
  for (const Case &c : {Case{150, 0.1}, Case{-250, -0.1}, Case{20, 0.02}, Case{0, std::nullopt},
                        Case{std::nan(""), std::nullopt}, Case{inf, std::nullopt}}) {
    const auto correction = manual_distortion(c.slider, 300, 200);
    ASSERT_EQ(correction.has_value(), c.k.has_value()) << c.slider;
    if (!c.k) continue;
    const double k = *c.k;
    EXPECT_NEAR(std::get<lens::Poly3>(correction->model).k1, k / std::pow(1 - k, 3), 1e-12) << c.slider;
    EXPECT_DOUBLE_EQ(std::get<lens::Aspect>(correction->norm).ratio, 1.5);
    EXPECT_TRUE(correction->auto_scale);
  }
  // A height of 0 counts as 1, which keeps the ratio finite.
  EXPECT_DOUBLE_EQ(std::get<lens::Aspect>(manual_distortion(10, 300, 0)->norm).ratio, 300.0);
}

class DevelopThroughDecoder : public ::testing::Test {
 protected:
  // Opens a photo on the scripted decoder; `develops` answer the Develop requests.
  RawPhoto open_photo(const std::vector<std::string> &develops) {
    std::vector<std::string> script{test::hello_reply(), test::opened_line(test::raw_meta_json())};
    script.insert(script.end(), develops.begin(), develops.end());
    script.push_back(R"(reply "Closed")");
    fake.emplace(test::scratch_dir(::testing::UnitTest::GetInstance()->current_test_info()->name()), script);
    EXPECT_FALSE(client.set_helper_path(fake->program()).has_value());
    const std::vector<std::uint8_t> bytes{1, 2, 3};
    auto opened = client.open(bytes);
    EXPECT_TRUE(opened.has_value());
    RawPhoto photo;
    photo.file = std::make_shared<const OpenedRawFile>(client, opened.value().handle);
    photo.meta = std::make_shared<const raw_proto::RawMeta>(opened.value().meta);
    return photo;
  }

  // Without the "start" line, entries 0 and 1 are the hello and open requests, and the develops
  // begin at 2.
  std::vector<std::string> requests() const {
    std::vector<std::string> lines;
    for (const std::string &line : fake->log()) {
      if (line != "start") lines.push_back(line);
    }
    return lines;
  }

  rawd::DecoderClient client{std::chrono::seconds(10)};
  std::optional<test::FakeDecoder> fake;
};

TEST_F(DevelopThroughDecoder, MultipliersThatCannotScaleAreSentAsZero) {
  RawPhoto photo = open_photo({test::developed_line(1, 1, 1.0F), test::developed_line(1, 1, 1.0F)});
  ASSERT_TRUE(develop(*photo.file, Multipliers{1.8F, 1.0F, 1.4F, std::nanf("")}, {}).has_value());
  ASSERT_TRUE(develop(*photo.file, Multipliers{-1.0F, 1.0F, INFINITY, 2.0F}, {}).has_value());
  const auto sent = requests();
  ASSERT_GE(sent.size(), 4U);
  EXPECT_NE(sent[2].find(R"("wb":[1.8,1.0,1.4,0.0])"), std::string::npos) << sent[2];
  EXPECT_NE(sent[3].find(R"("wb":[0.0,1.0,0.0,2.0])"), std::string::npos) << sent[3];
}

TEST_F(DevelopThroughDecoder, OnlyTheWhiteBalanceRoadRollsHighlightsOff) {
  // Filler samples at gain 3 develop to about 2.01: above white.
  const std::string bright = test::developed_line(2, 2, 3.0F);
  // Three equal replies, one per call, so differences between the results come from the
  // development and not from the samples.
  RawPhoto photo = open_photo({bright, bright, bright});
  const auto plain = develop_raw_photo_with_distortion(photo, true, 0.0);
  const auto no_wb = develop_raw_photo_at_wb_with_distortion(photo, std::nullopt, true, 0.0);
  const auto at_wb = develop_raw_photo_at_wb_with_distortion(photo, RawWhiteBalance{5000, 0}, true, 0.0);
  ASSERT_TRUE(plain.has_value() && no_wb.has_value() && at_wb.has_value());
  EXPECT_FLOAT_EQ(plain.value().pixels[0], test::filler_value(3.0F));
  // The expected value comes from running the roll-off itself on one pixel, so the test follows
  // its curve if that changes.
  std::vector<float> rolled(3, test::filler_value(3.0F));
  highlight::kSceneRolloff.scene(rolled);
  EXPECT_FLOAT_EQ(no_wb.value().pixels[0], rolled[0]);
  // A bound is enough here: an unrolled 2.01 would fail it.
  EXPECT_LT(at_wb.value().pixels[0], 1.9F);
  const auto sent = requests();
  EXPECT_NE(sent[3].find(R"("wb":null)"), std::string::npos) << sent[3];
  EXPECT_NE(sent[4].find(R"("wb":[)"), std::string::npos) << sent[4];
}

}  // namespace
}  // namespace vornel::raw
