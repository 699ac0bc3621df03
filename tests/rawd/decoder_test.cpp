// vornel-rawd itself, driven through the engine's client on synthetic DNGs.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <thread>

#include "core/raw_photo.h"
#include "core/rawd.h"
#include "core/rawd_helper.h"
#include "support/child_processes.h"
#include "support/dng_opcode_builder.h"
#include "support/synthetic_dng.h"
#include "support/test_paths.h"

namespace vornel {
namespace {

using test::make_synthetic_dng;
using test::SyntheticDngOptions;

std::filesystem::path decoder_program() { return test::bin_dir() / "vornel-rawd"; }

// Googletest builds a new fixture for each test, so each test has its own client and no handle
// carries over from one test to the next.
class RealDecoder : public ::testing::Test {
 protected:
  // The result holds a value only when setting the path failed. A fatal failure in SetUp keeps the
  // test body from running.
  void SetUp() override { ASSERT_FALSE(client.set_helper_path(decoder_program()).has_value()); }

  // A failed open is recorded without ending the test, and an empty OpenedFile is returned, since
  // ASSERT cannot be used in a function that returns a value. Tests that expect a refusal, or must
  // stop on one, call client.open themselves.
  rawd::OpenedFile open(const std::vector<std::uint8_t> &file) {
    auto opened = client.open(file);
    if (!opened.has_value()) ADD_FAILURE() << opened.error().display();
    return opened.has_value() ? opened.value() : rawd::OpenedFile{};
  }

  rawd::DecoderClient client;
};

// The value of channel c at pixel (x, y) in the units the frame stands for.
float linear_value(const rawd::DevelopedFrame &frame, std::uint32_t x, std::uint32_t y, int c) {
  // Six bytes a pixel: three 16-bit samples, low byte first. In a frame 64 wide, blue at (31, 23)
  // starts at (23 * 64 + 31) * 6 + 4 = 9022. Widening y first keeps the product out of 32-bit
  // arithmetic.
  std::size_t at = (std::size_t{y} * frame.width + x) * 6 + 2 * c;
  std::uint16_t sample = static_cast<std::uint16_t>(frame.pixels[at] | frame.pixels[at + 1] << 8);
  // A full sample of 65535 stands for the gain itself, so with a gain of 2 a sample of 32768 reads
  // as about 1.0.
  return sample * frame.gain / 65535.0f;
}

// Talks to the helper directly, below the client, to see the replies themselves. The second Hello
// goes to the same process, so it is answered only if the refused file left the two sides in step.
TEST(RealDecoderHandshake, AnswersProtocolSixAndHelloAgainAfterGarbage) {
  auto started = rawd::Helper::start(decoder_program(), std::chrono::seconds(30));
  ASSERT_TRUE(started.has_value()) << started.error().display();
  auto &helper = *started.value();

  std::vector<std::uint8_t> garbage(4096);
  // The fixed seed gives the same garbage on every run, so a failure can be repeated.
  std::mt19937 random(7);
  for (auto &byte : garbage) byte = static_cast<std::uint8_t>(random());
  auto opened = helper.call(raw_proto::request::Open{garbage.size()}, garbage);
  // The call itself must succeed: a refused file is an Error reply, not a broken exchange.
  ASSERT_TRUE(opened.has_value()) << opened.error().message;
  EXPECT_TRUE(std::holds_alternative<raw_proto::response::Error>(opened.value().reply));

  auto hello = helper.call(raw_proto::request::Hello{6}, {});
  ASSERT_TRUE(hello.has_value()) << hello.error().message;
  auto *answer = std::get_if<raw_proto::response::Hello>(&hello.value().reply);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->version, 6u);
}

TEST_F(RealDecoder, MetadataCarriesOrientationPatternAndColour) {
  struct Case {
    std::uint16_t orientation;
    std::array<std::uint8_t, 4> cfa;               // TIFF codes
    // Red is 0 and blue 2 as in TIFF, but the greens are told apart: 1 in a row with red, 3 in a
    // row with blue. So blue-green over green-red, {2, 1, 1, 0}, is expected as {2, 3, 1, 0}.
    std::array<std::uint8_t, 4> expected_pattern;  // row by row
  };
  const Case cases[] = {
      {1, {0, 1, 1, 2}, {0, 1, 3, 2}},
      {6, {2, 1, 1, 0}, {2, 3, 1, 0}},
      {8, {1, 0, 2, 1}, {1, 0, 2, 3}},
      {3, {0, 1, 1, 2}, {0, 1, 3, 2}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.orientation);
    SyntheticDngOptions options;
    options.orientation = c.orientation;
    options.cfa = c.cfa;
    auto opened = open(make_synthetic_dng(options).bytes);
    const auto &meta = opened.meta;
    EXPECT_EQ(meta.orientation, c.orientation);
    ASSERT_TRUE(meta.cfa_pattern.has_value());
    const auto &pattern = *meta.cfa_pattern;
    EXPECT_EQ((std::array<std::uint8_t, 4>{pattern[0][0], pattern[0][1], pattern[1][0], pattern[1][1]}),
              c.expected_pattern);
    // The size stays as stored for orientations 6 and 8 too, though these turn the picture by a
    // quarter.
    EXPECT_EQ(meta.width, options.width);
    EXPECT_EQ(meta.height, options.height);
    EXPECT_EQ(meta.colors, 3u);
    EXPECT_FALSE(meta.raw_color);
    EXPECT_FALSE(meta.as_shot_wb_applied);
    EXPECT_EQ(meta.black, options.black_level);
    // The white level is reported as stored, with black not taken off; the usable range is
    // linear_max less black.
    EXPECT_EQ(meta.linear_max, options.white_level);
    EXPECT_EQ(meta.model, options.model);
    // As-shot multipliers are the reciprocal of AsShotNeutral, green at 1.
    EXPECT_NEAR(meta.cam_mul[0] / meta.cam_mul[1], 1 / options.as_shot_neutral[0], 1e-3);
    EXPECT_NEAR(meta.cam_mul[2] / meta.cam_mul[1], 1 / options.as_shot_neutral[2], 1e-3);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(meta.cam_xyz[i / 3][i % 3], options.color_matrix[i], 1e-4);
    // These options set no opcode lists, so the fields must be absent, not present and empty.
    EXPECT_FALSE(meta.dng_opcode_list2.has_value());
    EXPECT_FALSE(meta.dng_opcode_list3.has_value());
    EXPECT_EQ(meta.active_size, (std::array<std::uint32_t, 2>{options.width, options.height}));
    client.close(opened.handle);
  }
}

TEST_F(RealDecoder, MetadataCarriesTheOpcodeListsAsStored) {
  SyntheticDngOptions options;
  // Two by two points need four gains.
  options.opcode_list2 = test::gain_map_opcode_list(
      {{.bottom = 48, .right = 64, .points_v = 2, .points_h = 2, .gains = {1.0f, 1.2f, 1.1f, 1.3f}}});
  options.opcode_list3 = test::warp_rectilinear_opcode_list({{1.0, -0.05, 0.01, 0, 0, 0}}, 0.5, 0.5);
  auto opened = open(make_synthetic_dng(options).bytes);
  EXPECT_EQ(opened.meta.dng_opcode_list2, options.opcode_list2);
  EXPECT_EQ(opened.meta.dng_opcode_list3, options.opcode_list3);
}

TEST_F(RealDecoder, DevelopDeliversTheWholeFrameAtTheRequestedMultipliers) {
  SyntheticDngOptions options;  // flat field: red 1000, green 2000, blue 1500 above black
  auto opened = open(make_synthetic_dng(options).bytes);
  // The range above black, which a linear value of 1 stands for before white balance.
  const float white = options.white_level - options.black_level;

  struct Case {
    std::optional<rawd::Multipliers> wb;
    std::array<float, 3> expected_scale;
  };
  // Scales are the multipliers divided by green's: {4, 2, 2, 2} gives {2, 1, 1}. The as-shot case
  // gives 1 / 0.5 = 2 and 1 / 0.8 = 1.25.
  const Case cases[] = {
      {rawd::Multipliers{1, 1, 1, 0}, {1, 1, 1}},
      {rawd::Multipliers{2, 1, 1.5f, 0}, {2, 1, 1.5f}},
      {rawd::Multipliers{4, 2, 2, 2}, {2, 1, 1}},
      // As shot: the reciprocal of AsShotNeutral (0.5, 1, 0.8).
      {std::nullopt, {2, 1, 1.25f}},
  };
  // One handle serves every case, so a develop that altered the opened file would spoil the next
  // one.
  for (const Case &c : cases) {
    auto developed = client.develop(opened.handle, c.wb);
    ASSERT_TRUE(developed.has_value()) << developed.error().display();
    const auto &frame = developed.value();
    ASSERT_EQ(frame.width, options.width);
    ASSERT_EQ(frame.height, options.height);
    // Fatal on a mismatch, because linear_value indexes the pixels without checking bounds.
    ASSERT_EQ(frame.pixels.size(), std::size_t{frame.width} * frame.height * 6);
    for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(frame.wb_scale[ch], c.expected_scale[ch], 1e-3);
    float largest = std::max({c.expected_scale[0], c.expected_scale[1], c.expected_scale[2]});
    EXPECT_NEAR(frame.gain, largest, 1e-3);
    // Linear values are the raw level over the white level times the scale.
    const float raw_level[3] = {1000, 2000, 1500};
    // At multipliers 2, 1, 1.5 the expected values are 2000, 2000 and 2250, each over the white
    // range.
    for (int ch = 0; ch < 3; ++ch)
      EXPECT_NEAR(linear_value(frame, 31, 23, ch), raw_level[ch] / white * c.expected_scale[ch], 2e-3)
          << "channel " << ch;
  }
}

TEST_F(RealDecoder, EachChannelClipsAtItsScaleOverTheLargestTimesGain) {
  SyntheticDngOptions options;
  // Scene values count from black, so this puts each photosite exactly at the white level.
  const auto full = static_cast<std::uint16_t>(options.white_level - options.black_level);
  options.scene = [full](std::uint32_t, std::uint32_t) { return std::array<std::uint16_t, 3>{full, full, full}; };
  auto opened = open(make_synthetic_dng(options).bytes);
  auto developed = client.develop(opened.handle, rawd::Multipliers{2, 1, 1.5f, 0});
  ASSERT_TRUE(developed.has_value()) << developed.error().display();
  const auto &frame = developed.value();
  // Here the largest scale is 2 and so is the gain, which puts red's clip at 2, green's at 1 and
  // blue's at 1.5.
  float largest = std::max({frame.wb_scale[0], frame.wb_scale[1], frame.wb_scale[2]});
  for (int ch = 0; ch < 3; ++ch)
    EXPECT_NEAR(linear_value(frame, 10, 10, ch), frame.wb_scale[ch] / largest * frame.gain, 1e-3) << "channel " << ch;
}

TEST_F(RealDecoder, ThumbnailIsTheEmbeddedJpegAsStored) {
  auto dng = make_synthetic_dng();
  auto preview = client.thumbnail(dng.bytes);
  ASSERT_TRUE(preview.has_value()) << preview.error().display();
  EXPECT_EQ(std::vector<std::uint8_t>(preview.value().begin(), preview.value().end()), dng.preview_jpeg);
}

TEST_F(RealDecoder, AnUncompressedPreviewComesBackAsPng) {
  SyntheticDngOptions options;
  options.preview_is_jpeg = false;
  options.preview_width = 40;
  options.preview_height = 30;
  auto preview = client.thumbnail(make_synthetic_dng(options).bytes);
  ASSERT_TRUE(preview.has_value()) << preview.error().display();
  const auto &png = preview.value();
  // The size fields read below end at byte 23, so a shorter answer must stop the test here.
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);
  // PNG numbers are stored high byte first. The width follows the 8-byte signature and the IHDR
  // chunk's 4-byte length and 4-byte type, hence offset 16, with the height right after it.
  auto big_endian = [&png](std::size_t at) {
    return std::uint32_t{png[at]} << 24 | std::uint32_t{png[at + 1]} << 16 | png[at + 2] << 8 | png[at + 3];
  };
  EXPECT_EQ(big_endian(16), 40u);  // IHDR width
  EXPECT_EQ(big_endian(20), 30u);  // IHDR height
}

TEST_F(RealDecoder, GarbageIsAnErrorAndTheDecoderCarriesOn) {
  std::vector<std::uint8_t> garbage(2048, 0x5A);
  auto opened = client.open(garbage);
  ASSERT_FALSE(opened.has_value());
  // Kind::Reply means the decoder answered with an error, as opposed to having stopped.
  EXPECT_EQ(opened.error().kind, rawd::RawdError::Kind::Reply);
  auto thumbnail = client.thumbnail(garbage);
  ASSERT_FALSE(thumbnail.has_value());
  EXPECT_EQ(thumbnail.error().kind, rawd::RawdError::Kind::Reply);

  // Still the same process: its handles keep working.
  auto good = open(make_synthetic_dng().bytes);
  EXPECT_TRUE(client.develop(good.handle, std::nullopt).has_value());
}

TEST_F(RealDecoder, TextThatIsNotUtf8ArrivesWithReplacementCharacters) {
  SyntheticDngOptions options;
  options.make = "Caf\xe9";        // Latin-1, as some cameras write it
  options.model = "One \x80 Two";  // a stray continuation byte
  auto opened = open(make_synthetic_dng(options).bytes);
  // 0xE9 opens a three-byte UTF-8 sequence that never continues, so that one byte becomes U+FFFD,
  // written EF BF BD.
  EXPECT_EQ(opened.meta.make, "Caf\xef\xbf\xbd");
  EXPECT_EQ(opened.meta.model, "One \xef\xbf\xbd Two");
  // The same decoder process answers on: the handle still develops.
  EXPECT_TRUE(client.develop(opened.handle, std::nullopt).has_value());
  // An equal generation shows that no new decoder was started in between; a replacement gets a
  // different one, as the reopening test below checks.
  EXPECT_EQ(open(make_synthetic_dng().bytes).handle.generation, opened.handle.generation);
}

// Kills this client's decoder process, as a crash or the system would.
void kill_decoder() {
  // The search is by name among child processes and needs exactly one match, so a decoder must
  // already be running, and a test with a second live one would fail here.
  const auto decoders = test::child_processes("vornel-rawd");
  ASSERT_EQ(decoders.size(), 1u);
  ASSERT_EQ(::kill(decoders[0], SIGKILL), 0);
  // Dead, though not yet reaped: the client reaps it when it notices.
  for (int wait = 0; wait < 1000; ++wait) {
    std::ifstream stat("/proc/" + std::to_string(decoders[0]) + "/stat");
    std::string line;
    std::getline(stat, line);
    // In /proc stat the state follows the command name's closing bracket, and Z is a zombie. Had
    // something reaped the process already, the file would be missing and the wait would run out.
    if (line.find(") Z") != std::string::npos) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  FAIL() << "the decoder did not die";
}

TEST_F(RealDecoder, ADecoderKilledWhileIdleIsReplacedForTheNextFile) {
  // The result is not needed; the open makes sure there is a running decoder to kill.
  open(make_synthetic_dng().bytes);
  kill_decoder();
  auto opened = client.open(make_synthetic_dng().bytes);
  ASSERT_TRUE(opened.has_value()) << opened.error().display();
  auto preview = client.thumbnail(make_synthetic_dng().bytes);
  EXPECT_TRUE(preview.has_value()) << preview.error().display();
}

TEST_F(RealDecoder, AFileOpenedBeforeTheDecoderWasKilledIsOpenedAgainToDevelop) {
  const auto bytes = make_synthetic_dng().bytes;
  int reads = 0;
  // Stands in for reading the file from disk again, and counts how often that is asked for.
  raw::OpenedRawFile file(client, open(bytes).handle, [&]() -> std::optional<std::vector<std::uint8_t>> {
    ++reads;
    return bytes;
  });
  ASSERT_TRUE(file.develop(std::nullopt).has_value());
  // A copy, so that it still holds the first generation after the file takes a new handle.
  const rawd::DecoderHandle first = file.handle();
  kill_decoder();
  // The first round has to reopen the file; the second must use the handle that reopening left.
  for (int develop = 0; develop < 2; ++develop) {
    auto frame = file.develop(std::nullopt);
    ASSERT_TRUE(frame.has_value()) << frame.error().display();
  }
  EXPECT_EQ(reads, 1);  // one reopen, kept for the develops after it
  EXPECT_NE(file.handle().generation, first.generation);

  // Without a way to read the file again, the decoder's own failure stands.
  raw::OpenedRawFile orphan(client, open(bytes).handle);
  kill_decoder();
  auto frame = orphan.develop(std::nullopt);
  ASSERT_FALSE(frame.has_value());
  EXPECT_NE(frame.error().display().find("the RAW decoder stopped"), std::string::npos) << frame.error().display();
}

TEST_F(RealDecoder, ClosedHandlesAreForgotten) {
  auto opened = open(make_synthetic_dng().bytes);
  client.close(opened.handle);
  auto developed = client.develop(opened.handle, std::nullopt);
  ASSERT_FALSE(developed.has_value());
  // The refusal comes as a reply from a decoder that is still running, not from one that stopped.
  EXPECT_EQ(developed.error().kind, rawd::RawdError::Kind::Reply);
}

}  // namespace
}  // namespace vornel
