// A 1-pixel black-and-white checker at actual size and twice it, through the
// C interface: presented into a surface whose centre falls between pixels,
// and read back whole after crops whose edges fall between pixels, turned
// or not. Every pixel shown is one of the photo's own, pure black or white.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ffi/session.h"
#include "ffi_call_support.h"
#include "support/test_surface.h"
#include "vornel_ffi.h"

namespace vornel::ffi {
namespace {

using test::ok_payload;
using test::take;

constexpr std::uint32_t kWidth = 60;
constexpr std::uint32_t kHeight = 40;

bool black_at(std::uint32_t x, std::uint32_t y) { return (x + y) % 2 == 0; }

// The checker opened as "ffi-1".
test::Session checker_session() {
  auto session = test::make_session();
  std::vector<std::uint8_t> rgba;
  for (std::uint32_t y = 0; y < kHeight; ++y)
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      const std::uint8_t level = black_at(x, y) ? 0 : 255;
      rgba.insert(rgba.end(), {level, level, level, 255});
    }
  const std::string request =
      R"({"path":"/p/checker.png","width":)" + std::to_string(kWidth) + R"(,"height":)" + std::to_string(kHeight) + "}";
  EXPECT_EQ(take(vornel_session_open_decoded(session.get(), request.c_str(), rgba.data(), rgba.size()))
                .rfind(R"({"ok":{"id":"ffi-1")", 0),
            0u);
  return session;
}

// Pixels `bytes_per_pixel` apart, rows `width` pixels long: each is black or
// white in every channel, and each `scale` × `scale` square from (x0, y0)
// holds one pixel of a checker, the colour of its first one when `first_black`.
void expect_checker(const std::vector<std::uint8_t> &pixels, std::uint32_t width, std::uint32_t x0, std::uint32_t y0,
                    std::uint32_t columns, std::uint32_t rows, std::uint32_t scale, bool first_black) {
  for (std::uint32_t y = y0; y < y0 + rows; ++y) {
    for (std::uint32_t x = x0; x < x0 + columns; ++x) {
      const bool black = black_at((x - x0) / scale, (y - y0) / scale) == first_black;
      for (int channel = 0; channel < 3; ++channel)
        ASSERT_EQ(pixels[(std::size_t{y} * width + x) * 4 + channel], black ? 0 : 255)
            << x << "," << y << " channel " << channel;
    }
  }
}

TEST(ActualSize, ACropBetweenPixelsReadsBackThePhotosOwnPixels) {
  auto session = checker_session();
  struct Case {
    const char *crop;
    std::uint32_t width, height;
    bool first_black;  // the colour of the picture's first pixel
  };
  // 0.1007 × 60 = 6.04 and 0.7012 × 60 = 42.07: the picture starts at
  // pixel (6, 4), black. Turned a quarter clockwise the photo is 40 × 60,
  // its pixel (x, y) the photo's (y, 39 − x): black where x + y is odd, so
  // from (5, 6) too.
  const Case cases[] = {
      {R"({"x":0.1007,"y":0.0987,"w":0.7012,"h":0.6521,"angle":0})", 42, 26, true},
      {R"({"x":0.0491,"y":0.2013,"w":0.8521,"h":0.4987,"angle":0})", 51, 20, false},
      {R"({"x":0.1262,"y":0.0988,"w":0.7004,"h":0.6519,"angle":0,"rotateQuarters":1})", 28, 39, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.crop);
    const std::string request = std::string(R"({"photoId":"ffi-1","maxEdge":0,"crop":)") + c.crop + "}";
    std::uint8_t *rgba = nullptr;
    std::size_t length = 0;
    const nlohmann::json answer =
        ok_payload(take(vornel_session_render_rgba(session.get(), request.c_str(), &rgba, &length)));
    const std::vector<std::uint8_t> pixels(rgba, rgba + length);
    vornel_free_bytes(rgba, length);
    ASSERT_EQ(answer["width"], c.width);
    ASSERT_EQ(answer["height"], c.height);
    expect_checker(pixels, c.width, 0, 0, c.width, c.height, 1, c.first_black);
  }
}

TEST(ActualSize, APresentAtAWholeScaleDrawsEachPixelOnWholeSurfacePixels) {
  auto session = checker_session();
  test::TestSurface surface;
  // An odd width and height: the surface's centre falls between pixels.
  constexpr std::uint32_t kSurfaceWidth = 151, kSurfaceHeight = 97;
  const std::string size =
      R"({"width":)" + std::to_string(kSurfaceWidth) + R"(,"height":)" + std::to_string(kSurfaceHeight) + "}";
  ASSERT_EQ(take(vornel_session_attach_surface(session.get(), surface.layer(), size.c_str())),
            R"({"ok":{"attached":true}})");
  struct Case {
    double scale, pan_x, pan_y;
  };
  // A scale asked for as 1 arrives within rounding of it; every corner
  // falls between pixels.
  for (const Case c : {Case{1, 0.2, 0.2}, Case{1 - 1e-9, 3.3, -2.6}, Case{2, 0.1, -0.1}, Case{1.0000001, -7.7, 4.25}}) {
    SCOPED_TRACE(::testing::Message() << c.scale << " pan " << c.pan_x << "," << c.pan_y);
    const std::string request = R"({"photoId":"ffi-1","width":0,"height":0,"recipe":{},"scale":)" +
                                std::to_string(c.scale) + R"(,"panX":)" + std::to_string(c.pan_x) + R"(,"panY":)" +
                                std::to_string(c.pan_y) + "}";
    const std::string answer = take(vornel_session_present(session.get(), request.c_str()));
    ASSERT_EQ(answer.rfind(R"({"ok":{"presented":true)", 0), 0u) << answer;
    const std::vector<std::uint8_t> frame = surface.shown_frame();
    const auto scale = static_cast<std::uint32_t>(std::lround(c.scale));
    // The picture's corner: the centre moved by the pan, to the nearest
    // whole pixel.
    const auto x0 = static_cast<std::uint32_t>(std::lround(kSurfaceWidth / 2.0 + c.pan_x - scale * kWidth / 2.0));
    const auto y0 = static_cast<std::uint32_t>(std::lround(kSurfaceHeight / 2.0 + c.pan_y - scale * kHeight / 2.0));
    expect_checker(frame, kSurfaceWidth, x0, y0, scale * kWidth, scale * kHeight, scale, true);
    // Beside the white pixels of its edges the surface is still cleared.
    EXPECT_EQ(frame[(std::size_t{y0 + scale} * kSurfaceWidth + x0 - 1) * 4], 0);
    EXPECT_EQ(frame[(std::size_t{y0 - 1} * kSurfaceWidth + x0 + scale) * 4], 0);
  }
}

}  // namespace
}  // namespace vornel::ffi
