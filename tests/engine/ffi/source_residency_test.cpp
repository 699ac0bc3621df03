// What the session keeps between calls so that the application's mix of
// calls on one photo (small renders, histograms, full presents, exports)
// develops and uploads each source only once.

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

std::string test_name() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

// A session whose RAW files open on the scripted decoder: the open's own
// development, then `later_develops` more, then the close.
class ScriptedRaw : public ::testing::Test {
 protected:
  void open_photo(const nlohmann::json &meta, int later_develops) {
    std::vector<std::string> script{test::hello_reply(), test::opened_line(meta)};
    for (int i = 0; i <= later_develops; ++i) script.push_back(test::developed_line(16, 8, 1.0F));
    script.push_back(R"(reply "Closed")");
    folder = test::scratch_dir(test_name().c_str());
    fake.emplace(folder, script);
    ASSERT_FALSE(rawd::set_helper_path(fake->program()).has_value());
    const std::vector<std::uint8_t> bytes{1, 2, 3};
    ASSERT_TRUE(
        ok(take(vornel_session_open_raw_bytes(session.get(), R"({"path":"/p/a.dng"})", bytes.data(), bytes.size()))));
  }

  std::string call(char *(*entry)(VornelSession *, const char *), const std::string &members) {
    return take(entry(session.get(), (R"({"photoId":"ffi-1")" + members + "}").c_str()));
  }
  std::string export_jpeg(const std::string &members = "") {
    return call(vornel_session_export, R"(,"path":")" + (folder / "out.jpg").string() + "\"" + members);
  }

  long develops_sent() const {
    const std::vector<std::string> log = fake->log();
    return std::count_if(log.begin(), log.end(),
                         [](const std::string &line) { return line.find("Develop") != std::string::npos; });
  }

  test::Session session = test::make_session();
  std::filesystem::path folder;
  std::optional<test::FakeDecoder> fake;
};

TEST_F(ScriptedRaw, OnTheGpuRoadTheOpensDevelopmentServesEveryCallWithoutCorrections) {
  open_photo(test::raw_meta_json(), 0);
  EXPECT_EQ(develops_sent(), 1);
  EXPECT_TRUE(ok(export_jpeg())) << export_jpeg();
  // A new balance on the GPU road is a matrix, not a development.
  EXPECT_TRUE(ok(export_jpeg(R"(,"rawWb":{"mode":"custom","kelvin":4000,"tint":5})")));
  for (const char *max_edge : {"800", "0", "1600", "0"})
    EXPECT_TRUE(ok(call(vornel_session_render, std::string(R"(,"maxEdge":)") + max_edge)));
  EXPECT_EQ(develops_sent(), 1);
}

TEST_F(ScriptedRaw, OnTheDevelopRoadEachNewBalanceDevelopsOnce) {
  nlohmann::json meta = test::raw_meta_json();
  meta["as_shot_wb_applied"] = true;  // white balance cannot be a matrix
  open_photo(meta, 2);
  EXPECT_TRUE(ok(export_jpeg()));  // the open's development is at the decoder's balance, not as shot
  EXPECT_EQ(develops_sent(), 2);
  const std::string custom = R"(,"rawWb":{"mode":"custom","kelvin":4000,"tint":5})";
  for (const char *max_edge : {"800", "0", "1600", "0"})
    EXPECT_TRUE(ok(call(vornel_session_render, std::string(R"(,"maxEdge":)") + max_edge + custom)));
  EXPECT_TRUE(ok(export_jpeg(custom)));
  EXPECT_EQ(develops_sent(), 3);
}

// Histogram (reduced source), render at 800 (reduced) and a full present
// (full-size source), over and over on one photo.
TEST(SourceResidency, AlternatingReducedAndFullSizeCallsUploadEachSourceOnce) {
  auto session = test::make_session();
  test::TestSurface surface;
  constexpr std::uint32_t kWidth = 2400, kHeight = 1200;
  std::vector<std::uint8_t> rgba(std::size_t{kWidth} * kHeight * 4);
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 7 % 251);
  const std::string open = R"({"path":"/p/a.jpg","width":2400,"height":1200})";
  ASSERT_TRUE(ok(take(vornel_session_open_decoded(session.get(), open.c_str(), rgba.data(), rgba.size()))));
  ASSERT_TRUE(ok(take(vornel_session_attach_surface(session.get(), surface.layer(), R"({"width":320,"height":200})"))));
  const grade::GradeRenderer &grade = session->engine.renderer.grade();

  std::vector<std::uint8_t> first_frame;
  for (int round = 0; round < 3; ++round) {
    const std::string recipe = R"("recipe":{"exposure":)" + std::to_string(0.1 * round) + "}";
    const std::string histogram = R"({"photoId":"ffi-1",)" + recipe + "}";
    ASSERT_TRUE(ok(take(vornel_session_histogram(session.get(), histogram.c_str()))));
    const std::string render = R"({"photoId":"ffi-1","maxEdge":800,)" + recipe + "}";
    const std::string small = take(vornel_session_render(session.get(), render.c_str()));
    ASSERT_NE(small.find(R"("width":800,"height":400)"), std::string::npos) << small.substr(0, 100);
    const std::string present = R"({"photoId":"ffi-1","width":0,"height":0,"recipe":{"exposure":0.5}})";
    ASSERT_EQ(take(vornel_session_present(session.get(), present.c_str())).rfind(R"({"ok":{"presented":true)", 0), 0u);
    EXPECT_EQ(grade.source_uploads(), 2u) << round;
    EXPECT_EQ(session->engine.renderer.image_size()->width, kWidth);
    // The full-size frame is the same whichever calls came between.
    if (round == 0) first_frame = surface.shown_frame();
    EXPECT_EQ(surface.shown_frame(), first_frame) << round;
  }

  // Another photo replaces both; closing it frees them.
  ASSERT_TRUE(ok(take(vornel_session_open_decoded(session.get(), open.c_str(), rgba.data(), rgba.size()))));
  ASSERT_TRUE(ok(take(vornel_session_render(session.get(), R"({"photoId":"ffi-2","maxEdge":800})"))));
  EXPECT_EQ(grade.source_uploads(), 3u);
  EXPECT_FALSE(grade.holds_source(Engine::kFullSlot));
  EXPECT_TRUE(grade.holds_source(Engine::kPreviewSlot));
  take(vornel_session_close_photo(session.get(), R"({"photoId":"ffi-2"})"));
  EXPECT_FALSE(grade.holds_source(Engine::kPreviewSlot));
}

}  // namespace
}  // namespace vornel::ffi
