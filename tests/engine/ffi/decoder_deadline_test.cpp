// A RAW decoder that stops answering (as one looping on a damaged file
// would) is given up after its inactivity limit, and meanwhile holds up no
// call that does not need it, on its own session or any other.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/rawd.h"
#include "ffi/session.h"
#include "ffi_call_support.h"
#include "support/fake_decoder.h"
#include "support/image_fixtures.h"
#include "support/raw_decoder_script.h"
#include "support/test_paths.h"

namespace vornel::ffi {
namespace {

using test::take;

bool ok(const std::string &answer) { return answer.rfind(R"({"ok":)", 0) == 0; }

TEST(DecoderDeadline, AStoppedDecoderFailsTheRawOpenWhileOtherCallsAnswer) {
  // The first RAW file opens; the decoder takes the second and never answers.
  const auto folder = test::scratch_dir("decoder_deadline");
  test::FakeDecoder fake(folder, {test::hello_reply(), test::opened_line(test::raw_meta_json()),
                                  test::developed_line(16, 8, 1.0F), "silent"});
  ASSERT_FALSE(rawd::set_helper_path(fake.program()).has_value());
  // Short enough for a test, long enough that the calls below end well inside it.
  rawd::shared_decoder().set_inactivity_limit(std::chrono::seconds(10));

  auto session = test::make_session();
  const std::vector<std::uint8_t> raw{1, 2, 3};
  const auto open_raw = [&](const char *path) {
    const std::string request = std::string(R"({"path":")") + path + "\"}";
    return take(vornel_session_open_raw_bytes(session.get(), request.c_str(), raw.data(), raw.size()));
  };
  ASSERT_TRUE(ok(open_raw("/p/a.dng")));
  const std::vector<std::uint8_t> rgba(8 * 6 * 4, 128);
  ASSERT_TRUE(ok(take(vornel_session_open_decoded(session.get(), R"({"path":"/p/b.jpg","width":8,"height":6})",
                                                  rgba.data(), rgba.size()))));

  std::atomic<bool> raw_done = false;
  std::string raw_answer;
  std::thread waiting([&] {
    raw_answer = open_raw("/p/c.dng");
    raw_done = true;
  });
  const auto took_the_file = [&] {
    const auto log = fake.log();
    return std::count_if(log.begin(), log.end(),
                         [](const std::string &line) { return line.find("Open") != std::string::npos; }) == 2;
  };
  for (int wait = 0; wait < 3000 && !took_the_file(); ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(took_the_file());

  // Meanwhile the same session renders its ordinary photo, opens another
  // from a file and closes its RAW photo, and another session opens one.
  const auto jpeg = folder / "d.jpg";
  const auto bytes = test::make_jpeg({.width = 8, .height = 6, .samples = test::Bytes(8 * 6 * 3, 128)});
  std::ofstream(jpeg, std::ios::binary)
      .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  const std::string open_jpeg = R"({"path":")" + jpeg.string() + "\"}";
  const std::string rendered = take(vornel_session_render(session.get(), R"({"photoId":"ffi-2"})"));
  EXPECT_NE(rendered.find(R"("width":8,"height":6)"), std::string::npos) << rendered.substr(0, 120);
  EXPECT_TRUE(ok(take(vornel_session_open(session.get(), open_jpeg.c_str()))));
  EXPECT_EQ(take(vornel_session_close_photo(session.get(), R"({"photoId":"ffi-1"})")), R"({"ok":{}})");
  auto other = test::make_session();
  EXPECT_TRUE(ok(take(vornel_session_open(other.get(), open_jpeg.c_str()))));
  EXPECT_FALSE(raw_done) << "the calls above waited for the decoder";

  waiting.join();
  EXPECT_EQ(raw_answer,
            R"({"err":"RAW decode: the RAW decoder stopped unexpectedly: no data from the RAW decoder for 10 s"})");
  // The hung process was killed; the close of the first file, meant for it,
  // was never sent to a new one.
  EXPECT_EQ(fake.starts(), 1);
  const auto log = fake.log();
  EXPECT_TRUE(std::none_of(log.begin(), log.end(),
                           [](const std::string &line) { return line.find("Close") != std::string::npos; }));
}

}  // namespace
}  // namespace vornel::ffi
