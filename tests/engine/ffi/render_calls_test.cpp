/*
 * Checks the render calls of the C interface: a PNG data URL, raw RGBA pixels and a batch of
 * preset previews. Each test opens a flat decoded image in a fresh session, sends JSON requests
 * and compares the answer text or its parsed payload. Sizes, limits and the choice between preview
 * and full photo are tested at their edges, and failures must come back as error text. Pixels from
 * the RGBA call belong to the caller and are released with vornel_free_bytes.
 */
#include <gtest/gtest.h>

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

// Opens a flat RGBA image as "ffi-1".
test::Session session_with_image(std::uint32_t width, std::uint32_t height, std::uint8_t grey = 128) {
  auto session = test::make_session();
  // The grey value fills all four bytes of a pixel, alpha included, so the source image is not
  // opaque unless 255 is passed.
  const std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4, grey);
  const std::string request =
      R"({"path":"/p/a.jpg","width":)" + std::to_string(width) + R"(,"height":)" + std::to_string(height) + "}";
  // The open's answer is not checked here; a failed open would first show in the caller's own
  // expectations.
  take(vornel_session_open_decoded(session.get(), request.c_str(), pixels.data(), pixels.size()));
  return session;
}

TEST(RenderCall, AnswersAPngDataUrlAtTheRequestedSize) {
  // Without a maxEdge the longer edge is brought down to 1800, so 2000 × 1000 comes out as 1800 ×
  // 900. A maxEdge of 0 lifts the limit and gives the full 2000.
  auto session = session_with_image(2000, 1000);
  const std::string answer = take(vornel_session_render(session.get(), R"({"photoId":"ffi-1"})"));
  EXPECT_EQ(
      answer.rfind(
          R"({"ok":{"photoId":"ffi-1","revision":0,"width":1800,"height":900,"dataUrl":"data:image/png;base64,)", 0),
      0u)
      << answer.substr(0, 120);
  const auto full =
      ok_payload(take(vornel_session_render(session.get(), R"({"photoId":"ffi-1","maxEdge":0,"revision":7})")));
  EXPECT_EQ(full["width"], 2000);
  EXPECT_EQ(full["revision"], 7);
}

TEST(RenderCall, UsesThePreviewUpTo1600PixelsOnly) {
  auto session = session_with_image(2000, 1000);
  struct Case {
    std::uint32_t max_edge;
    bool preview;
    std::uint32_t width;
  };
  // 1600 is the last size served from the preview and 1601 the first from the full photo. 0 means
  // full size, not a tiny one, so it takes the full photo too. The cases share one session, so the
  // final 800 also shows that it goes back to the preview after full renders.
  for (const Case c : {Case{1600, true, 1600}, Case{1601, false, 1601}, Case{0, false, 2000}, Case{800, true, 800}}) {
    const std::string request = R"({"photoId":"ffi-1","maxEdge":)" + std::to_string(c.max_edge) + "}";
    const auto payload = ok_payload(take(vornel_session_render(session.get(), request.c_str())));
    EXPECT_EQ(payload["width"], c.width) << c.max_edge;
    EXPECT_EQ(session->engine.active_preview, c.preview) << c.max_edge;
  }
}

TEST(RenderCall, BrushPointsAreBoundedPerRequest) {
  auto session = session_with_image(16, 12);
  // Two strokes that together pass the bound by one point.
  const auto request = [](std::size_t points) {
    std::string stroke = R"({"size":0.1,"pts":[)";
    // The points are one flat list of numbers, x then y, so each turn adds a pair and only later
    // pairs need a leading comma.
    for (std::size_t i = 0; i < points; ++i) stroke += i == 0 ? "0.5,0.5" : ",0.5,0.5";
    stroke += "]}";
    return R"({"photoId":"ffi-1","maxEdge":0,"editState":{"masks":[{"kind":"brush","delta":{"exposure":0.5},)"
           R"("brush":{"strokes":[)" +
           stroke + "," + stroke + "]}}]}}";
  };
  // The request holds the same stroke twice, so half the bound in each gives exactly 100000
  // points, which is still accepted. The bound counts the strokes together, not each alone.
  const std::size_t half = kMaxBrushPoints / 2;
  EXPECT_EQ(ok_payload(take(vornel_session_render(session.get(), request(half).c_str())))["width"], 16);
  std::string over = request(half);
  // Replaces the first stroke's first point, seven characters long, with two points. That makes
  // 50001 + 50000 = 100001, one too many.
  over.replace(over.find("0.5,0.5"), 7, "0.5,0.5,0.5,0.5");
  EXPECT_EQ(take(vornel_session_render(session.get(), over.c_str())),
            R"({"err":"brush strokes hold 100001 points, more than the 100000 a request may carry"})");
}

TEST(RenderCall, RenderFailuresAnswerTheDriversText) {
  auto session = session_with_image(8, 8);
  EXPECT_EQ(take(vornel_session_render(session.get(), R"({"photoId":"ffi-2"})")), R"({"err":"photo not loaded"})");
  EXPECT_EQ(take(vornel_session_render(
                session.get(), R"({"photoId":"ffi-1","editState":{"lut":{"lutId":"lut-9","size":2,"data":[]}}})")),
            R"({"err":"unknown LUT cache id 'lut-9'"})");
  // A null session is answered with an error like any other failure instead of being dereferenced.
  EXPECT_EQ(take(vornel_session_render(nullptr, R"({"photoId":"ffi-1"})")), R"({"err":"null session"})");
}

TEST(RenderRgbaCall, HandsOverOpaquePixelsOrNothing) {
  auto session = session_with_image(30, 20, 200);
  std::uint8_t *pixels = nullptr;
  std::size_t length = 0;
  // Both out pointers are required, and leaving out either one gives the same error.
  EXPECT_EQ(take(vornel_session_render_rgba(session.get(), R"({"photoId":"ffi-1"})", nullptr, &length)),
            R"({"err":"null pointer"})");
  EXPECT_EQ(take(vornel_session_render_rgba(session.get(), R"({"photoId":"ffi-1"})", &pixels, nullptr)),
            R"({"err":"null pointer"})");
  EXPECT_EQ(take(vornel_session_render_rgba(session.get(), R"({"photoId":"ffi-9"})", &pixels, &length)),
            R"({"err":"photo not loaded"})");
  // The failed calls must leave the caller with nothing to free.
  EXPECT_EQ(pixels, nullptr);
  EXPECT_EQ(length, 0u);

  EXPECT_EQ(take(vornel_session_render_rgba(session.get(), R"({"photoId":"ffi-1","revision":3})", &pixels, &length)),
            R"({"ok":{"height":20,"photoId":"ffi-1","revision":3,"width":30}})");
  ASSERT_NE(pixels, nullptr);
  ASSERT_EQ(length, 30u * 20 * 4);
  EXPECT_NEAR(pixels[0], 200, 3);  // a neutral recipe keeps the grey
  // The source alpha was 200, so 255 shows that the read-back is made opaque and does not carry
  // the photo's alpha over.
  EXPECT_EQ(pixels[3], 255);
  vornel_free_bytes(pixels, length);
}

TEST(PresetPreviewCall, EachPresetAnswersItsImageOrItsError) {
  auto session = session_with_image(400, 300);
  EXPECT_EQ(take(vornel_session_render_presets(session.get(), R"({"photoId":"ffi-1","presets":[]})")), R"({"ok":[]})");
  // A preset that fails is reported in its own item while the call as a whole stays ok. Repeated
  // names are not merged: two requests give two items.
  EXPECT_EQ(
      take(vornel_session_render_presets(session.get(), R"({"photoId":"ffi-1","presets":["Unknown","Unknown"]})")),
      R"({"ok":[{"error":"preset not found","presetName":"Unknown"},{"error":"preset not found","presetName":"Unknown"}]})");
  EXPECT_EQ(take(vornel_session_render_presets(session.get(), R"({"photoId":"ffi-4","presets":["Digicam"]})")),
            R"({"ok":[{"error":"photo not loaded","presetName":"Digicam"}]})");

  // One good and one unknown name together: the items keep the order of the request, and the
  // failure does not cost the other its image.
  const auto items = ok_payload(
      take(vornel_session_render_presets(session.get(), R"({"photoId":"ffi-1","presets":["Digicam","Nope"]})")));
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]["presetName"], "Digicam");
  // 400 × 300 scaled by 0.3 is 120 × 90, so the thumbnail keeps the photo's 4:3 shape.
  EXPECT_EQ(items[0]["width"], 120);
  EXPECT_EQ(items[0]["height"], 90);
  EXPECT_EQ(items[0]["dataUrl"].get<std::string>().rfind("data:image/png;base64,", 0), 0u);
  EXPECT_EQ(items[1]["error"], "preset not found");
}

}  // namespace
}  // namespace vornel::ffi
