// The render driver's develop cache, seen from the decoder's side: which
// activations develop the RAW file again and which reuse the scene.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/rawd.h"
#include "ffi/session.h"
#include "ffi_call_support.h"
#include "support/fake_decoder.h"
#include "support/test_paths.h"

namespace vornel::ffi {
namespace {

// A 4 x 2 three-colour camera; `raw_color` decides the road: a camera whose
// data is already RGB cannot take its white balance in the grade.
std::string opened_reply(bool raw_color) {
  return std::string(
             R"(reply {"Opened":{"handle":7,"meta":{"width":4,"height":2,"orientation":1,"make":"M","model":"N",)") +
         R"("cam_mul":[2,1,1.5,0],"cam_xyz":[[0.6,-0.1,-0.05],[-0.4,1.3,0.1],[-0.05,0.2,0.6]],)" +
         R"("rgb_cam":[[1,0,0],[0,1,0],[0,0,1]],"colors":3,"raw_color":)" + (raw_color ? "true" : "false") +
         R"(,"as_shot_wb_applied":false,"black":0,"linear_max":4095,"baseline_exposure":0,"lens":{},)" +
         R"("crop_origin":[0,0],"active_size":[4,2],"has_crop_rect":false}}})";
}

const std::string kDeveloped =
    R"(payload 48 {"Developed":{"width":4,"height":2,"gain":1,"wb_scale":[2,1,1.5],"len":48}})";

class RenderDriverCache : public ::testing::Test {
 protected:
  void open_raw(bool raw_color) {
    std::vector<std::string> script{test::hello_reply(), opened_reply(raw_color)};
    script.insert(script.end(), 40, kDeveloped);
    fake.emplace(test::scratch_dir("render_driver_cache"), script);
    ASSERT_FALSE(rawd::set_helper_path(fake->program()).has_value());
    const std::vector<std::uint8_t> file{1, 2, 3, 4};
    auto opened = session->engine.open_bytes("/p/a.dng", file);
    ASSERT_TRUE(opened) << opened.error().message;
  }

  int develops() const {
    const auto log = fake->log();
    return static_cast<int>(std::count_if(log.begin(), log.end(),
                                          [](const std::string &line) { return line.rfind(R"({"Develop")", 0) == 0; }));
  }

  // Activates the photo at full size and answers the develops it cost.
  int activation_develops(const std::optional<FfiRawWb> &wb, double distortion = 0) {
    const int before = develops();
    const auto failed = session->engine.activate_for("ffi-1", false, wb, false, distortion);
    EXPECT_FALSE(failed.has_value()) << failed->message;
    return develops() - before;
  }

  test::Session session = test::make_session();
  std::optional<test::FakeDecoder> fake;
};

FfiRawWb custom(float kelvin, float tint = 0) { return {"custom", kelvin, tint}; }

TEST_F(RenderDriverCache, TheDevelopRoadDevelopsOncePerRoundedWhiteBalance) {
  open_raw(true);
  EXPECT_EQ(activation_develops(custom(5000.001f)), 1);
  EXPECT_EQ(activation_develops(custom(5000.004f)), 0);  // the same key, 500000
  EXPECT_EQ(activation_develops(custom(5000.006f)), 1);  // 500001
  EXPECT_EQ(activation_develops(custom(5000.006f, 0.004f)), 0);
  EXPECT_EQ(activation_develops(custom(5000.006f, 0.006f)), 1);
}

TEST_F(RenderDriverCache, AnyModeButCustomAndAutoIsTheWhiteBalanceAsShot) {
  open_raw(true);
  EXPECT_EQ(activation_develops(std::nullopt), 1);
  // Modes are matched exactly: "Auto" is not "auto".
  for (const char *mode : {"asShot", "Auto", "AUTO", "whatever"}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(activation_develops(FfiRawWb{mode, 3000, 20}), 0);
  }
}

TEST_F(RenderDriverCache, TheGpuRoadDevelopsOnceWhateverTheWhiteBalance) {
  open_raw(false);
  // The open's development is the scene that every balance is graded from.
  EXPECT_EQ(develops(), 1);
  EXPECT_EQ(activation_develops(custom(5000)), 0);
  EXPECT_EQ(activation_develops(custom(3000, 40)), 0);
  EXPECT_EQ(activation_develops(FfiRawWb{"auto", 0, 0}), 0);
  EXPECT_EQ(activation_develops(std::nullopt), 0);
}

TEST_F(RenderDriverCache, ManualDistortionIsClampedAndNotANumberIsNone) {
  open_raw(false);
  EXPECT_EQ(activation_develops(std::nullopt, 100), 1);
  EXPECT_EQ(activation_develops(std::nullopt, 250), 0);  // clamped to 100
  EXPECT_EQ(activation_develops(std::nullopt, -30), 1);
  EXPECT_EQ(activation_develops(std::nullopt, -1e9), 1);  // clamped to -100
  EXPECT_EQ(activation_develops(std::nullopt, 0), 1);
  EXPECT_EQ(activation_develops(std::nullopt, std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(activation_develops(std::nullopt, std::numeric_limits<double>::infinity()), 0);
}

}  // namespace
}  // namespace vornel::ffi
