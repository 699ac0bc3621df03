/*
 * Drives the session's analysis calls through the C interface, with JSON requests going in and
 * JSON answers coming back. session_with opens a flat image as "ffi-1", with an optional corner
 * patch, and each test then asks that session for a histogram, a waveform, a pixel sample or a
 * white balance pick. ok_payload unwraps the successful answers, while the failure is compared as
 * text. The white balance test chains calls: the picked values go into a second sample's recipe.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ffi/session.h"
#include "ffi_call_support.h"

namespace vornel::ffi {
namespace {

using test::ok_payload;
using test::take;

struct Rgb8 {
  std::uint8_t r, g, b;
};

// Opens `width` × `height` pixels of `fill`, with `corner` in the bottom-left
// 4 × 4 pixels, as "ffi-1".
test::Session session_with(std::uint32_t width, std::uint32_t height, Rgb8 fill, Rgb8 corner) {
  auto session = test::make_session();
  std::vector<std::uint8_t> pixels;
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      // Writing y + 4 >= height rather than y >= height - 4 keeps the unsigned arithmetic from
      // wrapping when the image has fewer than four rows.
      const Rgb8 c = (x < 4 && y + 4 >= height) ? corner : fill;
      pixels.insert(pixels.end(), {c.r, c.g, c.b, 255});
    }
  const std::string request =
      R"({"path":"/p/a.png","width":)" + std::to_string(width) + R"(,"height":)" + std::to_string(height) + "}";
  EXPECT_EQ(take(vornel_session_open_decoded(session.get(), request.c_str(), pixels.data(), pixels.size()))
                .rfind(R"({"ok")", 0),
            0u);
  return session;
}

// Black puts 64 × 48 = 3072 pixels in level 0 of red, so that bin, the shadow clip and the total
// agree. An id that was never opened answers an error instead of an empty histogram.
TEST(HistogramCall, ABlackRenderIsAllShadowClip) {
  auto session = session_with(64, 48, {0, 0, 0}, {0, 0, 0});
  const auto scope = ok_payload(take(vornel_session_histogram(session.get(), R"({"photoId":"ffi-1"})")));
  EXPECT_EQ(scope["total"], 64 * 48);
  EXPECT_EQ(scope["shadowClip"], scope["total"]);
  EXPECT_EQ(scope["r"][0], scope["total"]);
  EXPECT_EQ(scope["highlightClip"], 0);
  EXPECT_EQ(take(vornel_session_histogram(session.get(), R"({"photoId":"ffi-2"})")), R"({"err":"photo not loaded"})");
}

TEST(WaveformCall, BoundsItsGridAndMeasuresTheModesChannels) {
  auto session = session_with(64, 48, {90, 90, 90}, {90, 90, 90});
  // Out-of-range sizes are pulled to the nearest bound, not refused: 5000 columns become 1024 and
  // 1 level becomes 2. The second request tests the opposite ends, 0 columns becoming 1 and 10000
  // levels becoming 512, so its luma grid holds 1 × 512 bins.
  const auto wide = ok_payload(
      take(vornel_session_waveform(session.get(), R"({"photoId":"ffi-1","mode":"rgb","cols":5000,"levels":1})")));
  EXPECT_EQ(wide["cols"], 1024);
  EXPECT_EQ(wide["levels"], 2);
  EXPECT_TRUE(wide.contains("r") && wide.contains("g") && wide.contains("b"));
  EXPECT_FALSE(wide.contains("luma"));
  const auto luma = ok_payload(
      take(vornel_session_waveform(session.get(), R"({"photoId":"ffi-1","mode":"luma","cols":0,"levels":10000})")));
  EXPECT_EQ(luma["cols"], 1);
  EXPECT_EQ(luma["levels"], 512);
  EXPECT_FALSE(luma.contains("r"));
  EXPECT_EQ(luma["luma"].size(), 512u);
}

TEST(SamplePixelCall, AveragesTheWindowAroundTheClampedPoint) {
  auto session = session_with(40, 30, {20, 20, 20}, {255, 0, 0});
  const auto corner =
      ok_payload(take(vornel_session_sample_pixel(session.get(), R"({"photoId":"ffi-1","x":-1,"y":2})")));
  // The point (-1, 2) lies outside the image and is clamped to the bottom-left corner. Only the
  // red patch is averaged there, since one grey pixel in the window would pull red down and lift
  // green.
  EXPECT_NEAR(corner["rgb"][0].get<double>(), 1.0, 0.02);
  EXPECT_NEAR(corner["rgb"][1].get<double>(), 0.0, 0.02);
  const auto middle =
      ok_payload(take(vornel_session_sample_pixel(session.get(), R"({"photoId":"ffi-1","x":0.5,"y":0.5})")));
  EXPECT_NEAR(middle["rgb"][0].get<double>(), 20 / 255.0, 0.02);
}

// How far a colour is from grey along the green–magenta axis.
double green_cast(const nlohmann::json &rgb) {
  return rgb[1].get<double>() - (rgb[0].get<double>() + rgb[2].get<double>()) / 2;
}

TEST(WhiteBalancePickCall, APickThenARenderMovesAGreenGreyTowardsNeutral) {
  auto session = session_with(40, 30, {110, 140, 110}, {110, 140, 110});
  const std::string pick =
      take(vornel_session_pick_white_balance(session.get(), R"({"photoId":"ffi-1","x":0.5,"y":0.5})"));
  const auto answer = ok_payload(pick);
  // This photo was opened from decoded pixels, and its pick answers a relative tint and
  // temperature, leaving mode and kelvin null. Red equals blue in the fill, so the temperature
  // stays at 0.
  EXPECT_TRUE(answer["mode"].is_null());
  EXPECT_TRUE(answer["kelvin"].is_null());
  EXPECT_GT(answer["tint"].get<double>(), 0.0) << pick;  // magenta against a green cast
  EXPECT_NEAR(answer["temperature"].get<double>(), 0.0, 1e-6);

  const auto before =
      ok_payload(take(vornel_session_sample_pixel(session.get(), R"({"photoId":"ffi-1","x":0.5,"y":0.5})")));
  const std::string after_request = R"({"photoId":"ffi-1","x":0.5,"y":0.5,"recipe":{"tint":)" + answer["tint"].dump() +
                                    R"(,"temperature":)" + answer["temperature"].dump() + "}}";
  const auto after = ok_payload(take(vornel_session_sample_pixel(session.get(), after_request.c_str())));
  // The magnitudes are compared because a correction may overshoot into magenta. Before it, the
  // cast is about (140 - 110) / 255 = 0.12.
  EXPECT_LT(std::abs(green_cast(after["rgb"])), std::abs(green_cast(before["rgb"])));
}

}  // namespace
}  // namespace vornel::ffi
