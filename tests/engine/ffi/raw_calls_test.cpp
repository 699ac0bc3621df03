/*
 * Drives RAW photos through the C interface, from bytes handed to an open call to the samples,
 * white balance picks and renders made from them. Synthetic DNGs take the place of camera files,
 * and the answers are JSON, compared as text where exact fields matter and parsed through
 * ok_payload elsewhere. Decoding happens in a child process, so one test swaps in a scripted
 * decoder and keeps one session waiting on it while another session works. The last test also
 * looks into the session's engine to see which scene a render used.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "ffi/session.h"
#include "ffi_call_support.h"
#include "support/child_processes.h"
#include "support/fake_decoder.h"
#include "support/image_fixtures.h"
#include "support/synthetic_dng.h"
#include "support/test_paths.h"

namespace vornel::ffi {
namespace {

using test::ok_payload;
using test::take;

// A DNG of one flat patch whose sensor values are `rgb` above black.
std::vector<std::uint8_t> flat_dng(std::array<std::uint16_t, 3> rgb) {
  test::SyntheticDngOptions options;
  // The callback ignores its coordinates, so each place in the scene has the same three values;
  // size and everything else stay at the generator's defaults.
  options.scene = [rgb](std::uint32_t, std::uint32_t) { return rgb; };
  return test::make_synthetic_dng(options).bytes;
}

// The bytes are passed along with the request, so no file has to exist at `path`. It is pasted
// into the JSON unescaped and must hold no quotes or backslashes.
std::string open_raw(VornelSession *session, const std::vector<std::uint8_t> &bytes, const char *path) {
  const std::string request = std::string(R"({"path":")") + path + "\"}";
  return take(vornel_session_open_raw_bytes(session, request.c_str(), bytes.data(), bytes.size()));
}

TEST(RawCalls, AStoppedDecoderHoldsUpNoOtherSessionsOrdinaryPhotos) {
  // The first decoder takes the file and then never answers, as a stopped
  // process would; once it is killed, its replacement refuses the file.
  const auto folder = test::scratch_dir("stopped_decoder");
  // The script covers two decoder processes: up to "next-start" it is the first one, which greets
  // and then stays silent, and after it the replacement, which greets and refuses.
  test::FakeDecoder fake(folder, {test::hello_reply(), "silent", "next-start", test::hello_reply(),
                                  R"(reply {"Error":{"message":"refused"}})"});
  const std::string path_request = R"({"path":")" + fake.program().string() + "\"}";
  ASSERT_EQ(take(vornel_rawd_set_path(path_request.c_str())), R"({"ok":{"configured":true}})");

  auto raw_session = test::make_session();
  std::string raw_answer;
  // The open blocks until the decoder answers, so it needs its own thread. That thread writes
  // raw_answer, which may be read only after the join below.
  std::thread waiting([&] { raw_answer = open_raw(raw_session.get(), flat_dng({1000, 2000, 1600}), "/p/a.dng"); });
  const auto took_the_file = [&] {
    const auto log = fake.log();
    return std::any_of(log.begin(), log.end(),
                       [](const std::string &line) { return line.find("Open") != std::string::npos; });
  };
  // Waits up to 3000 × 10 ms, about 30 seconds. Without this the other session could finish before
  // the decoder had the file, and the test would show nothing.
  for (int wait = 0; wait < 3000 && !took_the_file(); ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(took_the_file());

  // Meanwhile another session opens and renders an ordinary photo.
  const auto jpeg = folder / "b.jpg";
  // Three bytes per pixel, 8 × 6 × 3 = 144 in all, a flat mid grey.
  const auto bytes = test::make_jpeg({.width = 8, .height = 6, .samples = test::Bytes(8 * 6 * 3, 128)});
  std::ofstream(jpeg, std::ios::binary)
      .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  auto other = test::make_session();
  const std::string open_request = R"({"path":")" + jpeg.string() + "\"}";
  ok_payload(take(vornel_session_open(other.get(), open_request.c_str())));
  // Ids are counted per session, so this session's first photo is "ffi-1" too. The call has to
  // return while the RAW open still hangs; a lock shared by both sessions and held during the
  // decode would block it here.
  const auto rendered = ok_payload(take(vornel_session_render(other.get(), R"({"photoId":"ffi-1"})")));
  EXPECT_EQ(rendered["width"], 8);

  // Exactly one decoder may be running, the silent one. Killing it ends the wait, and the refusal
  // in raw_answer proves that the file was then offered to the replacement.
  const auto decoders = test::child_processes("vornel-fake-rawd");
  ASSERT_EQ(decoders.size(), 1u);
  ::kill(decoders[0], SIGKILL);
  waiting.join();
  EXPECT_EQ(raw_answer, R"({"err":"RAW decode: unsupported or corrupt RAW file: refused"})");
}

TEST(RawCalls, ADngOpensAsRawWithItsWhiteBalanceRangeAndLensReport) {
  auto session = test::make_session();
  const std::string answer = open_raw(session.get(), flat_dng({1000, 2000, 1600}), "/p/IMG_1.DNG");
  EXPECT_NE(answer.find(R"("isRaw":true,"captureDate":null,"rawWhiteBalance":{"asShot":{"kelvin":)"), std::string::npos)
      << answer;
  EXPECT_NE(
      answer.find(
          R"("minKelvin":2000.0,"maxKelvin":50000.0,"minTint":-150.0,"maxTint":150.0},"lensCorrection":{"status":")"),
      std::string::npos)
      << answer;
  const auto photo = ok_payload(answer);
  EXPECT_EQ(photo["width"], 64);
  EXPECT_EQ(photo["height"], 48);

  // Four bytes cannot be a RAW file. Only the prefix is fixed, as the rest of the message is the
  // decoder's own.
  const std::string broken = open_raw(session.get(), {1, 2, 3, 4}, "/p/broken.nef");
  EXPECT_EQ(broken.rfind(R"({"err":"RAW decode: )", 0), 0u) << broken;
}

double green_cast(const nlohmann::json &rgb) {
  // Green minus the mean of red and blue: 0 for a neutral grey, positive for a green tint,
  // negative for magenta. For example (0.4, 0.6, 0.5) gives 0.6 - 0.45 = 0.15.
  return rgb[1].get<double>() - (rgb[0].get<double>() + rgb[2].get<double>()) / 2;
}

TEST(RawCalls, APickThenARenderMovesAGreenPatchTowardsNeutral) {
  auto session = test::make_session();
  // Greener than the as-shot neutral (0.5, 1, 0.8) says grey is.
  ok_payload(open_raw(session.get(), flat_dng({900, 2400, 1440}), "/p/green.dng"));
  // A fragment without braces, so that the sample, the pick and the second sample all address the
  // same point, the middle of the photo.
  const char *point = R"("photoId":"ffi-1","x":0.5,"y":0.5)";
  const auto before =
      ok_payload(take(vornel_session_sample_pixel(session.get(), (std::string("{") + point + "}").c_str())));
  // Makes sure that there is a cast to remove; with a patch near neutral the last comparison would
  // mean little.
  ASSERT_GT(green_cast(before["rgb"]), 0.01) << before.dump();

  const auto pick =
      ok_payload(take(vornel_session_pick_white_balance(session.get(), (std::string("{") + point + "}").c_str())));
  EXPECT_EQ(pick["mode"], "custom");
  EXPECT_EQ(pick["kelvin"], pick["temperature"]);
  // The picked values are sent back as a custom rawWb with the second sample, which is how a pick
  // reaches the grade in this test. dump() writes the numbers as JSON again.
  const std::string after_request = std::string("{") + point + R"(,"rawWb":{"mode":"custom","kelvin":)" +
                                    pick["kelvin"].dump() + R"(,"tint":)" + pick["tint"].dump() + "}}";
  const auto after = ok_payload(take(vornel_session_sample_pixel(session.get(), after_request.c_str())));
  // Sizes are compared, not signs, so a pick that overshoots into magenta by more than the first
  // cast fails as well.
  EXPECT_LT(std::abs(green_cast(after["rgb"])), std::abs(green_cast(before["rgb"]))) << pick.dump() << after.dump();
}

TEST(RawCalls, SmallRendersOfAWideRawGradeAReducedScene) {
  test::SyntheticDngOptions options;
  // Just above the 1600 asked for below, so the small render must reduce the scene while the photo
  // stays cheap to make.
  options.width = 1700;
  options.height = 48;
  const auto bytes = test::make_synthetic_dng(options).bytes;
  auto session = test::make_session();
  ok_payload(open_raw(session.get(), bytes, "/p/wide.dng"));
  const auto small = ok_payload(take(vornel_session_render(session.get(), R"({"photoId":"ffi-1","maxEdge":1600})")));
  EXPECT_EQ(small["width"], 1600);
  EXPECT_TRUE(session->engine.active_preview);
  ASSERT_TRUE(session->engine.scene_cache);
  // The cache keeps the full-size source beside the reduced scene.
  ASSERT_TRUE(session->engine.scene_cache->source);
  EXPECT_EQ(session->engine.scene_cache->source->texels->width(), 1700u);
  // A maxEdge of 0 asks for the photo's own size, which must still be had after the reduced
  // render.
  const auto full = ok_payload(take(vornel_session_render(session.get(), R"({"photoId":"ffi-1","maxEdge":0})")));
  EXPECT_EQ(full["width"], 1700);
}

}  // namespace
}  // namespace vornel::ffi
