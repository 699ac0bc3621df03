// The present call through the C interface, drawing into the test surface.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "ffi/present_pad.h"
#include "ffi/session.h"
#include "ffi_call_support.h"
#include "support/test_paths.h"
#include "support/test_surface.h"
#include "vornel_ffi.h"

namespace vornel::ffi {
namespace {

using test::make_session;
using test::Session;
using test::take;
using test::TestSurface;

// The split test is tied to this width: a splitX of 24 is exactly the right edge, and 10 falls
// inside the left half, which is columns 0 to 11.
constexpr std::uint32_t kWidth = 24;
constexpr std::uint32_t kHeight = 16;
// Compared as a whole string. It is the answer before the first graded present, for a photo id
// other than the graded one, and after the photo is closed.
constexpr const char *kNoGradedFrame = R"({"err":"viewport present has no graded frame for this photo"})";
// Visibly different from the as-shot photo at the defaults.
constexpr const char *kEdit = R"("recipe":{"exposure":1.0,"temperature":0.6})";

// A photo of kWidth × kHeight whose left half and right half differ, opened
// in a session with a surface of exactly its size.
struct Presenting : ::testing::Test {
  Session session = make_session();
  TestSurface surface;

  void SetUp() override {
    // Four bytes per pixel, so 24 × 16 × 4 = 1536 bytes, in the RGBA order that the open call is
    // given.
    std::vector<std::uint8_t> rgba(std::size_t{kWidth} * kHeight * 4);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
      // i / 4 is the pixel's index and the remainder by kWidth its column, so columns 12 to 23
      // take the bluish colour and 0 to 11 the reddish one.
      const bool right = (i / 4) % kWidth >= kWidth / 2;
      rgba[i] = right ? 40 : 180;
      rgba[i + 1] = 120;
      rgba[i + 2] = right ? 200 : 60;
      rgba[i + 3] = 255;
    }
    const std::string open =
        R"({"path":"/p/a.png","width":)" + std::to_string(kWidth) + R"(,"height":)" + std::to_string(kHeight) + "}";
    // Just the start of the answer is compared, since more fields follow the id. The id matters
    // because present() names "ffi-1" in its requests. A failed ASSERT in SetUp also keeps the
    // test body from running.
    ASSERT_EQ(take(vornel_session_open_decoded(session.get(), open.c_str(), rgba.data(), rgba.size()))
                  .rfind(R"({"ok":{"id":"ffi-1")", 0),
              0u);
    const std::string size = R"({"width":)" + std::to_string(kWidth) + R"(,"height":)" + std::to_string(kHeight) + "}";
    ASSERT_EQ(take(vornel_session_attach_surface(session.get(), surface.layer(), size.c_str())),
              R"({"ok":{"attached":true}})");
  }

  // `members` is a bare JSON fragment without a leading comma, such as kEdit, and is put in before
  // the closing brace. An empty string sends no recipe at all, which makes the call a viewport
  // redraw of what is already graded.
  std::string present(const std::string &members) {
    const std::string request =
        R"({"photoId":"ffi-1","width":0,"height":0,"scale":1)" + (members.empty() ? "" : "," + members) + "}";
    return take(vornel_session_present(session.get(), request.c_str()));
  }
  // EXPECT is used because ASSERT cannot stand in a function that returns a value. After a failed
  // present the test therefore goes on with whatever frame the surface holds, and the printed
  // members tell which call failed.
  std::vector<std::uint8_t> presented_frame(const std::string &members) {
    EXPECT_EQ(present(members).rfind(R"({"ok":{"presented":true)", 0), 0u) << members;
    return surface.shown_frame();
  }
};

TEST_F(Presenting, AViewportRedrawNeedsAGradedFrameOfThatPhoto) {
  EXPECT_EQ(present(""), kNoGradedFrame);
  EXPECT_EQ(present(kEdit), R"({"ok":{"presented":true,"revision":0}})");
  // No recipe is sent here, so this succeeds only because the call before it left a graded frame.
  // The revision comes back as it was sent, and as 0 when the request has none.
  EXPECT_EQ(present(R"("revision":12)"), R"({"ok":{"presented":true,"revision":12}})");
  // The frame graded for "ffi-1" must not be shown for another photo's id.
  EXPECT_EQ(take(vornel_session_present(session.get(), R"({"photoId":"ffi-9","width":0,"height":0})")), kNoGradedFrame);
  EXPECT_EQ(take(vornel_session_close_photo(session.get(), R"({"photoId":"ffi-1"})")), R"({"ok":{}})");
  EXPECT_EQ(present(""), kNoGradedFrame);
}

TEST_F(Presenting, WithoutASurfaceTheEditIsStillActivated) {
  // Undoes the attach made in SetUp. The present has to fail, yet the engine must still hold the
  // photo as active, so a missing surface may not cut the activation short.
  vornel_session_detach_surface(session.get());
  EXPECT_EQ(present(kEdit), R"({"err":"no surface attached"})");
  EXPECT_EQ(session->engine.active_photo, "ffi-1");
}

TEST_F(Presenting, AFrameWithoutADrawableIsAnsweredAsNotPresented) {
  for (int status : {VORNEL_ACQUIRE_TIMEOUT, VORNEL_ACQUIRE_OCCLUDED}) {
    // The script is set anew before each present and gives the status its acquire meets. A timeout
    // or an occluded window is an ok answer with presented false, not an error. Nothing was
    // acquired, so there is neither a present nor a discard to count.
    surface.script = {status};
    EXPECT_EQ(present(std::string(kEdit) + R"(,"revision":7)"), R"({"ok":{"presented":false,"revision":7}})");
    EXPECT_EQ(surface.presents, 0);
    EXPECT_EQ(surface.discards, 0);
  }
  // A lost drawable is recovered within the same call: the surface ends with a second
  // configuration, beside the one it was attached with, and the answer is already presented true.
  surface.script = {VORNEL_ACQUIRE_LOST};
  EXPECT_EQ(present(kEdit), R"({"ok":{"presented":true,"revision":0}})");
  EXPECT_EQ(surface.configs.size(), 2u);
  surface.script = {VORNEL_ACQUIRE_VALIDATION_ERROR};
  EXPECT_EQ(present(kEdit), R"({"err":"surface validation error on drawable acquire"})");
  // The one present counted is the recovered one; the validation error after it adds none.
  EXPECT_EQ(surface.presents, 1);
}

TEST_F(Presenting, AFailureAfterAcquiringHandsTheBufferBackUnshown) {
  // No LUT with this id was ever loaded, so the grade fails when the drawable is already held. The
  // discard counted below shows it was given back; without that the surface would stay one buffer
  // short.
  EXPECT_EQ(present(std::string(kEdit) + R"(,"editState":{"lut":{"lutId":"lut-9"}})"),
            R"({"err":"unknown LUT cache id 'lut-9'"})");
  EXPECT_EQ(surface.presents, 0);
  EXPECT_EQ(surface.discards, 1);
}

TEST_F(Presenting, AUniformPatchAtScaleOneShowsTheGradedValue) {
  const auto frame = presented_frame(kEdit);
  std::uint8_t *rgba = nullptr;
  std::size_t length = 0;
  // The same recipe as the present above, read back through the other road, so the two pictures
  // can be compared byte by byte.
  const std::string render = std::string(R"({"photoId":"ffi-1",)") + kEdit + "}";
  ASSERT_EQ(take(vornel_session_render_rgba(session.get(), render.c_str(), &rgba, &length)).rfind(R"({"ok")", 0), 0u);
  ASSERT_EQ(length, std::size_t{kWidth} * kHeight * 4);
  // Columns 6 and 18 are the middles of the two halves, well away from the colour edge at column
  // 12. With row 8 the first sample starts at byte (8 × 24 + 6) × 4 = 792.
  for (std::uint32_t x : {kWidth / 4, kWidth * 3 / 4}) {
    const std::size_t at = (std::size_t{kHeight / 2} * kWidth + x) * 4;
    // The surface is BGRA; the read-back is RGBA.
    EXPECT_NEAR(frame[at + 2], rgba[at + 0], 1) << x;
    EXPECT_NEAR(frame[at + 1], rgba[at + 1], 1) << x;
    EXPECT_NEAR(frame[at + 0], rgba[at + 2], 1) << x;
    EXPECT_EQ(frame[at + 3], 255);
  }
  // The call hands the buffer to its caller, who gives it back with the same length.
  vornel_free_bytes(rgba, length);
}

TEST_F(Presenting, SplitViewShowsBeforeLeftOfSplitXAndTheEditRightOfIt) {
  const auto edited = presented_frame(kEdit);
  const auto before = presented_frame(std::string(kEdit) + R"(,"showBefore":true)");
  // If the edit changed nothing, the comparisons below would pass whichever side was drawn, so the
  // test stops here.
  ASSERT_NE(edited, before);
  // At 0 no column lies left of the split, and at 24 or beyond every column does. A split far past
  // the edge, 4000, must act like the edge itself.
  EXPECT_EQ(presented_frame(std::string(kEdit) + R"(,"splitX":0)"), edited);
  EXPECT_EQ(presented_frame(std::string(kEdit) + R"(,"splitX":24,"showBefore":true)"), before);
  EXPECT_EQ(presented_frame(std::string(kEdit) + R"(,"splitX":4000)"), before);

  const auto split = presented_frame(std::string(kEdit) + R"(,"splitX":10)");
  const std::size_t row = std::size_t{kWidth} * 4;
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      const std::size_t at = y * row + x * 4;
      // The split column belongs to the edit: columns 0 to 9 show the photo before, and column 10
      // is the first edited one.
      const auto &expected = x < 10 ? before : edited;
      ASSERT_TRUE(std::equal(&split[at], &split[at + 4], &expected[at])) << x << "," << y;
    }
  }
}

TEST_F(Presenting, AViewportRedrawShowsWhatTheLastPresentLeftGraded) {
  const auto edited = presented_frame(kEdit);
  const auto before = presented_frame(std::string(kEdit) + R"(,"showBefore":true)");
  EXPECT_EQ(presented_frame(""), before);
  // A split present draws both sides, but the redraw after it carries no splitX and shows the edit
  // over the whole frame. So the edit, not the split picture, is what stays graded.
  presented_frame(std::string(kEdit) + R"(,"splitX":10)");
  EXPECT_EQ(presented_frame(""), edited);
  presented_frame(kEdit);
  EXPECT_EQ(presented_frame(""), edited);
}

// A full-size export grades without the grade target; a viewport redraw
// after it still shows the grade last asked for, as when the export graded
// the target itself, not the frame graded before the export.
TEST_F(Presenting, AViewportRedrawAfterAFullSizeExportShowsTheExportedGrade) {
  const std::string exported = R"("recipe":{"exposure":-0.8,"temperature":-0.4})";
  // The reference comes from presenting the export's recipe directly, before anything else is
  // graded.
  const auto expected = presented_frame(exported);
  // Puts a different grade on the surface, so a redraw that merely repeated the last presented
  // frame would show kEdit and fail at the end.
  presented_frame(kEdit);
  const std::string path = (test::scratch_dir("present_after_export") / "a.png").string();
  ASSERT_EQ(take(vornel_session_export(session.get(),
                                       (R"({"photoId":"ffi-1","path":")" + path + "\"," + exported + "}").c_str()))
                .rfind(R"({"ok":)", 0),
            0u);
  EXPECT_EQ(presented_frame(""), expected);
}

TEST(PresentPad, CountsWholePixelsRoundedHalfAwayFromZeroAndNeverNegative) {
  const std::vector<std::pair<std::optional<float>, std::uint32_t>> cases = {
      {std::nullopt, 0}, {-5.0f, 0}, {2.5f, 3}, {2.49f, 2}, {0.5f, 1}, {std::nanf(""), 0}, {1e20f, UINT32_MAX}};
  // The -1 is just what a failure message prints for a missing pad.
  for (const auto &[pad, pixels] : cases) EXPECT_EQ(present_pad(pad), pixels) << pad.value_or(-1);
}

}  // namespace
}  // namespace vornel::ffi
