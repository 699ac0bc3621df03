// A read-back asked for a region of the picture answers that part alone,
// pixel for pixel what the whole picture holds there, with its place and
// the picture's size, through the C interface.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ffi/session.h"
#include "ffi_call_support.h"
#include "vornel_ffi.h"

namespace vornel::ffi {
namespace {

using test::ok_payload;
using test::take;

// With this size the red ramp ends at 2 × 119 = 238 and the green one at 3 × 79 = 237. Both fit in
// a byte without wrapping, so red and green alone tell each pixel's column and row; a larger photo
// would need other factors.
constexpr std::uint32_t kRegionPhotoWidth = 120;
constexpr std::uint32_t kRegionPhotoHeight = 80;

// A photo whose every pixel differs from its neighbours, opened as "ffi-1".
test::Session region_photo_session() {
  auto session = test::make_session();
  std::vector<std::uint8_t> rgba;
  for (std::uint32_t y = 0; y < kRegionPhotoHeight; ++y)
    for (std::uint32_t x = 0; x < kRegionPhotoWidth; ++x)
      rgba.insert(rgba.end(), {std::uint8_t(2 * x), std::uint8_t(3 * y), std::uint8_t((7 * x + 5 * y) % 256), 255});
  const std::string request = R"({"path":"/p/region.png","width":)" + std::to_string(kRegionPhotoWidth) +
                              R"(,"height":)" + std::to_string(kRegionPhotoHeight) + "}";
  EXPECT_EQ(take(vornel_session_open_decoded(session.get(), request.c_str(), rgba.data(), rgba.size()))
                .rfind(R"({"ok":{"id":"ffi-1")", 0),
            0u);
  return session;
}

// One read-back: the parsed answer and its pixels, RGBA rows packed with no gap between them.
struct RegionRender {
  nlohmann::json answer;
  std::vector<std::uint8_t> pixels;
};

RegionRender render_rgba_region(VornelSession *session, const std::string &request) {
  std::uint8_t *rgba = nullptr;
  std::size_t length = 0;
  RegionRender render{ok_payload(take(vornel_session_render_rgba(session, request.c_str(), &rgba, &length))), {}};
  // The pixels are copied before the call's own buffer is released, so the result can outlive it
  // and the tests free nothing.
  render.pixels.assign(rgba, rgba + length);
  vornel_free_bytes(rgba, length);
  return render;
}

TEST(RenderRegion, ARegionIsThePartOfTheWholePictureThere) {
  auto session = region_photo_session();
  // The picture's own size for each edit, and regions inside it, across its
  // right and bottom edges, and over the date stamp's corner.
  const char *edits[] = {
      R"("maxEdge":0)",
      R"("maxEdge":0,"crop":{"x":0.1007,"y":0.0987,"w":0.7012,"h":0.6521,"angle":0})",
      R"("maxEdge":0,"crop":{"x":0.1262,"y":0.0988,"w":0.7004,"h":0.6519,"angle":0,"rotateQuarters":1})",
      R"("maxEdge":0,"crop":{"x":0.1,"y":0.1,"w":0.8,"h":0.8,"angle":7.5,"rotateQuarters":3})",
      R"("maxEdge":0,"crop":{"x":0.05,"y":0.05,"w":0.9,"h":0.9,"angle":0},"stamp":{"on":true,"text":"2024 3 7"})",
      R"("maxEdge":50,"crop":{"x":0.1,"y":0.1,"w":0.8,"h":0.7,"angle":2},"stamp":{"on":true,"text":"1999 12 31"})",
  };
  struct Region {
    std::uint32_t x, y, width, height;
  };
  // The second region reaches past the right and bottom edges and is to be cut, not refused: on
  // the uncropped 120 × 80 photo it leaves 90 × 60. Every origin has to lie inside the picture of
  // each edit above.
  const Region regions[] = {{3, 5, 17, 11}, {30, 20, 500, 400}, {0, 0, 1, 1}};
  for (const char *edit : edits) {
    SCOPED_TRACE(edit);
    // The whole picture under the same edit is the reference. Its answer carries no x, since a
    // place is told only when a region was asked for.
    const RegionRender whole = render_rgba_region(session.get(), std::string(R"({"photoId":"ffi-1",)") + edit + "}");
    const std::uint32_t width = whole.answer["width"], height = whole.answer["height"];
    EXPECT_FALSE(whole.answer.contains("x"));
    for (const Region &region : regions) {
      SCOPED_TRACE(::testing::Message() << "region " << region.x << "," << region.y);
      const nlohmann::json asked{{"x", region.x}, {"y", region.y}, {"width", region.width}, {"height", region.height}};
      const RegionRender part = render_rgba_region(
          session.get(), std::string(R"({"photoId":"ffi-1",)") + edit + R"(,"region":)" + asked.dump() + "}");
      // Unsigned arithmetic: an origin to the right of the picture would wrap to a huge number
      // instead of going negative.
      const std::uint32_t part_width = std::min(region.width, width - region.x);
      const std::uint32_t part_height = std::min(region.height, height - region.y);
      ASSERT_EQ(part.answer["width"], part_width);
      ASSERT_EQ(part.answer["height"], part_height);
      // The place comes back as asked, and the picture's size stays that of the whole, not of the
      // part, so a caller can tell where the pixels belong.
      EXPECT_EQ(part.answer["x"], region.x);
      EXPECT_EQ(part.answer["y"], region.y);
      EXPECT_EQ(part.answer["pictureWidth"], width);
      EXPECT_EQ(part.answer["pictureHeight"], height);
      ASSERT_EQ(part.pixels.size(), std::size_t{part_width} * part_height * 4);
      for (std::uint32_t y = 0; y < part_height; ++y) {
        // Skips region.y + y full rows and then region.x pixels. For the uncropped photo and the
        // region at 3,5 the first row starts at byte (5 × 120 + 3) × 4 = 2412.
        const auto row = whole.pixels.begin() + std::ptrdiff_t((std::size_t{region.y + y} * width + region.x) * 4);
        // Compared row by row because the two buffers have different row lengths, width × 4 bytes
        // in the whole and part_width × 4 in the part.
        ASSERT_TRUE(std::equal(row, row + std::ptrdiff_t{part_width} * 4,
                               part.pixels.begin() + std::ptrdiff_t(std::size_t{y} * part_width * 4)))
            << "row " << y;
      }
    }
  }
}

TEST(RenderRegion, ARegionOutsideThePictureIsRefused) {
  auto session = region_photo_session();
  std::uint8_t *rgba = nullptr;
  std::size_t length = 0;
  // The photo's columns run from 0 to 119, so x = 120 is the first position with nothing to cut
  // from. The answer is an error rather than an empty picture, and no buffer is handed over.
  const std::string answer = take(vornel_session_render_rgba(
      session.get(), R"({"photoId":"ffi-1","maxEdge":0,"region":{"x":120,"y":0,"width":10,"height":10}})", &rgba,
      &length));
  EXPECT_EQ(answer, R"({"err":"region lies outside the picture"})");
  EXPECT_EQ(rgba, nullptr);
}

}  // namespace
}  // namespace vornel::ffi
