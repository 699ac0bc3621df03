// A photo whose source cannot be made (its develop fails) must not leave the
// photo shown before it unusable: switching to it had already released that
// photo's source.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/rawd.h"
#include "ffi/session.h"
#include "ffi_call_support.h"
#include "support/fake_decoder.h"
#include "support/raw_decoder_script.h"
#include "support/test_paths.h"
#include "support/test_surface.h"

namespace vornel::ffi {
namespace {

using test::take;

bool ok(const std::string &answer) { return answer.rfind(R"({"ok":)", 0) == 0; }

TEST(FailedActivation, ThePhotoShownBeforeStillRendersAndPresents) {
  // Photo B develops at open, then the decoder refuses its next develop
  // (white balance on the develop road: every render develops again).
  nlohmann::json meta = test::raw_meta_json();
  meta["as_shot_wb_applied"] = true;
  test::FakeDecoder fake(test::scratch_dir("failed_activation"),
                         {test::hello_reply(), test::opened_line(meta), test::developed_line(16, 8, 1.0F),
                          R"(reply {"Error":{"message":"refused"}})", R"(reply "Closed")"});
  ASSERT_FALSE(rawd::set_helper_path(fake.program()).has_value());

  auto session = test::make_session();
  test::TestSurface surface;
  ASSERT_TRUE(ok(take(vornel_session_attach_surface(session.get(), surface.layer(), R"({"width":32,"height":16})"))));
  const std::vector<std::uint8_t> rgba(32 * 16 * 4, 200);
  ASSERT_TRUE(ok(take(vornel_session_open_decoded(session.get(), R"({"path":"/p/a.jpg","width":32,"height":16})",
                                                  rgba.data(), rgba.size()))));
  const std::vector<std::uint8_t> raw{1, 2, 3};
  ASSERT_TRUE(ok(take(vornel_session_open_raw_bytes(session.get(), R"({"path":"/p/b.dng"})", raw.data(), raw.size()))));

  const char *render_a = R"({"photoId":"ffi-1","maxEdge":0})";
  const std::string before = take(vornel_session_render(session.get(), render_a));
  ASSERT_TRUE(ok(before)) << before.substr(0, 200);

  const std::string b = take(vornel_session_render(session.get(), R"({"photoId":"ffi-2"})"));
  EXPECT_EQ(b, R"({"err":"RAW develop: unsupported or corrupt RAW file: refused"})");

  EXPECT_EQ(take(vornel_session_render(session.get(), render_a)), before);
  const std::string present =
      take(vornel_session_present(session.get(), R"({"photoId":"ffi-1","width":32,"height":16,"recipe":{}})"));
  EXPECT_EQ(present, R"({"ok":{"presented":true,"revision":0}})");
  const std::vector<std::uint8_t> frame = surface.shown_frame();
  ASSERT_FALSE(frame.empty());
  EXPECT_GT(*std::max_element(frame.begin(), frame.end()), 100) << "the present showed black";
}

}  // namespace
}  // namespace vornel::ffi
