#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "ffi/session.h"
#include "ffi_call_support.h"
#include "support/synthetic_dng.h"

namespace vornel::ffi {
namespace {

using test::take;

// A DNG of one flat patch whose sensor values are `rgb` above black.
std::vector<std::uint8_t> flat_dng(std::array<std::uint16_t, 3> rgb) {
  test::SyntheticDngOptions options;
  options.scene = [rgb](std::uint32_t, std::uint32_t) { return rgb; };
  return test::make_synthetic_dng(options).bytes;
}

std::string open_raw(VornelSession *session, const std::vector<std::uint8_t> &bytes, const char *path) {
  const std::string request = std::string(R"({"path":")") + path + "\"}";
  return take(vornel_session_open_raw_bytes(session, request.c_str(), bytes.data(), bytes.size()));
}

nlohmann::json ok_payload(const std::string &answer) {
  auto parsed = nlohmann::json::parse(answer);
  EXPECT_TRUE(parsed.contains("ok")) << answer;
  return parsed.value("ok", nlohmann::json());
}

TEST(RawCalls, ADngOpensAsRawWithItsWhiteBalanceRangeAndLensReport) {
  auto session = test::make_session();
  const std::string answer = open_raw(session.get(), flat_dng({1000, 2000, 1600}), "/p/IMG_1.DNG");
  EXPECT_NE(answer.find(R"("isRaw":true,"captureDate":null,"rawWhiteBalance":{"asShot":{"kelvin":)"), std::string::npos)
      << answer;
  EXPECT_NE(answer.find(R"("minKelvin":2000.0,"maxKelvin":50000.0,"minTint":-150.0,"maxTint":150.0},"lensCorrection":{"status":")"),
            std::string::npos)
      << answer;
  const auto photo = ok_payload(answer);
  EXPECT_EQ(photo["width"], 64);
  EXPECT_EQ(photo["height"], 48);

  const std::string broken = open_raw(session.get(), {1, 2, 3, 4}, "/p/broken.nef");
  EXPECT_EQ(broken.rfind(R"({"err":"RAW decode: )", 0), 0u) << broken;
}

}  // namespace
}  // namespace vornel::ffi
