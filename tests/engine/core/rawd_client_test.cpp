// The decoder client's process management and failure paths, against a
// scripted decoder that misbehaves on cue.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "core/rawd.h"
#include "support/fake_decoder.h"
#include "support/test_paths.h"

namespace vornel {
namespace {

using rawd::RawdError;
using test::FakeDecoder;
using test::hello_reply;
using Kind = RawdError::Kind;

// Complete metadata for an Open reply. One test reads the blue multiplier 1.5 back to show that it
// was parsed.
const std::string kMeta =
    R"({"width":4,"height":2,"orientation":1,"make":"M","model":"N","cam_mul":[2,1,1.5,0],)"
    R"("cam_xyz":[[1,0,0],[0,1,0],[0,0,1]],"rgb_cam":[[1,0,0],[0,1,0],[0,0,1]],"colors":3,)"
    R"("raw_color":false,"as_shot_wb_applied":false,"black":0,"linear_max":4095,)"
    R"("baseline_exposure":0,"lens":{},"crop_origin":[0,0],"active_size":[4,2],"has_crop_rect":false})";
// Built from kMeta during static initialisation, so it has to stay below it in this file.
const std::string kOpened = R"(reply {"Opened":{"handle":7,"meta":)" + kMeta + "}}";
// The number after "payload" is how many bytes the fake sends, and "len" is how many it announces.
// They must agree for the next reply to start at the right byte.
const std::string kThumbnail3 = R"(payload 3 {"Thumbnail":{"len":3}})";
const std::vector<std::uint8_t> kFile{1, 2, 3, 4};
constexpr std::chrono::milliseconds kPatientLimit = std::chrono::seconds(30);

// Gives each test one client and one scripted decoder. start_with only sets the path; the process
// starts with the first request.
class ClientWithFake : public ::testing::Test {
 protected:
  // A client on the fake decoder with `script`.
  void start_with(const std::vector<std::string> &script) {
    fake.emplace(test::scratch_dir(::testing::UnitTest::GetInstance()->current_test_info()->name()), script);
    ASSERT_FALSE(client.set_helper_path(fake->program()).has_value());
  }

  // Generous, so that a loaded machine never turns a slow answer into a
  // failure; a test that waits the limit out makes its own client.
  rawd::DecoderClient client{kPatientLimit};
  std::optional<FakeDecoder> fake;
};

// Failures are reported at these lines rather than at the caller, which is why the table-driven
// test that calls this adds a SCOPED_TRACE.
void expect_error(const RawdError &error, Kind kind, const std::string &text) {
  EXPECT_EQ(error.kind, kind);
  EXPECT_EQ(error.text, text);
}

// Each script spoils the handshake in a different way: a wrong version, an error, a reply of the
// wrong kind and an early exit.
TEST_F(ClientWithFake, HandshakeFailuresStopTheProcessAndTheNextCallStartsAgain) {
  struct Case {
    std::vector<std::string> script;
    std::string text;
  };
  const Case cases[] = {
      {{hello_reply(5)}, "the RAW decoder speaks protocol v5, this build speaks v6"},
      {{R"(reply {"Error":{"message":"no LibRaw"}})"}, "no LibRaw"},
      {{R"(reply "Closed")"}, "unexpected handshake response"},
      {{"exit"}, "handshake failed: failed to fill whole buffer"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    rawd::DecoderClient fresh{kPatientLimit};
    FakeDecoder decoder(test::scratch_dir("handshake"), c.script);
    ASSERT_FALSE(fresh.set_helper_path(decoder.program()).has_value());
    // The start count equals the attempt number, so a failed handshake is neither retried within
    // one call nor remembered for the next.
    for (int attempt = 1; attempt <= 2; ++attempt) {
      auto opened = fresh.open(kFile);
      ASSERT_FALSE(opened.has_value());
      expect_error(opened.error(), Kind::Start, c.text);
      EXPECT_EQ(decoder.starts(), attempt);
    }
    // No decoder runs after a failed start, so the path may change.
    EXPECT_FALSE(fresh.set_helper_path(decoder.program()).has_value());
  }
}

// An error reply is a complete answer, so the stream stays usable and the same process serves the
// next request from the next script line.
TEST_F(ClientWithFake, AnErrorReplyKeepsTheDecoder) {
  start_with({hello_reply(), R"(reply {"Error":{"message":"corrupt file"}})", kThumbnail3});
  auto opened = client.open(kFile);
  ASSERT_FALSE(opened.has_value());
  expect_error(opened.error(), Kind::Reply, "corrupt file");
  EXPECT_EQ(opened.error().display(), "corrupt file");
  auto preview = client.thumbnail(kFile);
  ASSERT_TRUE(preview.has_value());
  EXPECT_EQ(preview.value(), (ImageBytes{0xAB, 0xAB, 0xAB}));
  EXPECT_EQ(fake->starts(), 1);
}

TEST_F(ClientWithFake, AWrongReplyKindIsRefusedAndTheStreamStaysInStep) {
  // The script answers Open with a thumbnail, then the first Thumbnail correctly, the second
  // Thumbnail and Develop with the two spellings of Closed, and the last Open correctly.
  start_with({hello_reply(), kThumbnail3, kThumbnail3, R"(reply "Closed")", R"(reply {"Closed":null})", kOpened});
  auto opened = client.open(kFile);
  ASSERT_FALSE(opened.has_value());
  expect_error(opened.error(), Kind::Reply, "unexpected response to Open");
  // The payload of the wrong reply was consumed: the next reply reads cleanly.
  EXPECT_TRUE(client.thumbnail(kFile).has_value());
  auto wrong = client.thumbnail(kFile);
  ASSERT_FALSE(wrong.has_value());
  expect_error(wrong.error(), Kind::Reply, "unexpected response to Thumbnail");
  // No Open has succeeded yet, so the handle is made by hand: generation 1 for the first process,
  // id 7. Another generation would be refused as stale and leave its script line unread.
  auto develop = client.develop(rawd::DecoderHandle{1, 7}, std::nullopt);
  ASSERT_FALSE(develop.has_value());
  expect_error(develop.error(), Kind::Reply, "unexpected response to Develop");
  auto good = client.open(kFile);
  ASSERT_TRUE(good.has_value()) << good.error().display();
  EXPECT_EQ(good.value().handle.id, 7u);
  EXPECT_EQ(good.value().meta.cam_mul[2], 1.5f);
  EXPECT_EQ(fake->starts(), 1);
}

TEST_F(ClientWithFake, OverCeilingLengthsStopTheDecoderWithoutAllocating) {
  const std::string cases[] = {
      "length 4294967295",
      R"(reply {"Thumbnail":{"len":18446744073709551615}})",
      R"(reply {"Developed":{"width":4294967295,"height":4294967295,"gain":1,"wb_scale":[1,1,1],"len":600}})",
      R"(reply {"Developed":{"width":2,"height":2,"gain":1,"wb_scale":[1,1,1],"len":4294967296000}})",
  };
  for (const std::string &line : cases) {
    SCOPED_TRACE(line);
    rawd::DecoderClient fresh{kPatientLimit};
    FakeDecoder decoder(test::scratch_dir("ceiling"), {hello_reply(), kOpened, line});
    ASSERT_FALSE(fresh.set_helper_path(decoder.program()).has_value());
    auto opened = fresh.open(kFile);
    ASSERT_TRUE(opened.has_value());
    // Only the Thumbnail line is met by a thumbnail request; the other three are met by Develop,
    // which needs the handle from Open.
    auto failure = line.find("Thumbnail") != std::string::npos
                       ? fresh.thumbnail(kFile).error()
                       : fresh.develop(opened.value().handle, std::nullopt).error();
    // A payload over the ceiling is not read, so the stream cannot get back in step and the
    // process has to go.
    EXPECT_EQ(failure.kind, Kind::Stopped);
    EXPECT_NE(failure.text.find("allowed"), std::string::npos) << failure.text;
    // The decoder was stopped: the path may change again.
    EXPECT_FALSE(fresh.set_helper_path(decoder.program()).has_value());
  }
}

// A 2x2 frame needs 2 * 2 * 3 * 2 = 24 bytes, but 10 are announced and sent. The client enforces
// only the ceiling; comparing the length with the shape is left to its caller.
TEST_F(ClientWithFake, ADevelopedLengthThatMerelyDiffersIsPassedOn) {
  start_with({hello_reply(), kOpened,
              R"(payload 10 {"Developed":{"width":2,"height":2,"gain":2.5,"wb_scale":[2,1,1.5],"len":10}})"});
  auto opened = client.open(kFile);
  ASSERT_TRUE(opened.has_value());
  auto frame = client.develop(opened.value().handle, std::nullopt);
  ASSERT_TRUE(frame.has_value()) << frame.error().display();
  EXPECT_EQ(frame.value().pixels.size(), 10u);
  EXPECT_EQ(frame.value().gain, 2.5f);
  EXPECT_EQ(frame.value().wb_scale, (std::array<float, 3>{2, 1, 1.5f}));
}

TEST(ClientLimits, ASilentDecoderTimesOutAsItsOwnFaultAndIsReplaced) {
  // Only the silence under test is short: the start and handshake keep
  // their own generous limit. A hang is not retried (a second wait would
  // double it) and is not blamed on the file.
  rawd::DecoderClient client{std::chrono::milliseconds(300)};
  FakeDecoder fake(test::scratch_dir("silent"), {hello_reply(), "silent"});
  ASSERT_FALSE(client.set_helper_path(fake.program()).has_value());
  auto opened = client.open(kFile);
  ASSERT_FALSE(opened.has_value());
  // The kind is Lost, not Stopped, which keeps the hint about a malformed file out of the message.
  expect_error(opened.error(), Kind::Lost, "no data from the RAW decoder for 300 ms");
  EXPECT_EQ(opened.error().display(), "the RAW decoder stopped unexpectedly: no data from the RAW decoder for 300 ms");
  EXPECT_EQ(fake.starts(), 1);
  // The silent process was stopped, so this call starts a second one and waits out the limit
  // again.
  EXPECT_FALSE(client.open(kFile).has_value());
  EXPECT_EQ(fake.starts(), 2);
}

TEST_F(ClientWithFake, ADecoderThatDiedWhileIdleIsReplacedAndTheRequestGoesThrough) {
  // substr(6) cuts "reply " off the handshake line so that "last " can take its place: the first
  // process answers the handshake and ends. The lines after "next-start" belong to the second
  // process, which serves both requests.
  start_with({"last " + hello_reply().substr(6), "next-start", hello_reply(), kOpened, kThumbnail3});
  auto opened = client.open(kFile);
  ASSERT_TRUE(opened.has_value()) << opened.error().display();
  EXPECT_EQ(opened.value().handle.id, 7u);
  EXPECT_TRUE(client.thumbnail(kFile).has_value());
  EXPECT_EQ(fake->starts(), 2);
}

TEST_F(ClientWithFake, AFileThatStopsTheDecoderTwiceIsReportedAsMalformed) {
  // Each start reads the whole request and dies before answering.
  start_with({hello_reply(), "exit"});
  for (int call = 0; call < 2; ++call) {
    // Open and Thumbnail both carry the file itself, so either can be repeated in full on a fresh
    // process.
    auto failed = call == 0 ? client.open(kFile).error() : client.thumbnail(kFile).error();
    expect_error(failed, Kind::Stopped, "failed to fill whole buffer");
    EXPECT_EQ(failed.display(),
              "the RAW decoder stopped responding (the file may be malformed): failed to fill whole buffer");
  }
  // Each call met a dead decoder once and tried a fresh one once.
  EXPECT_EQ(fake->starts(), 4);
}

// Four of the 24 announced bytes arrive before the process ends. Develop is not retried, because
// its handle means nothing to a new process.
TEST_F(ClientWithFake, ADecoderThatDiesMidExchangeIsStoppedAndItsHandlesGoStale) {
  start_with({hello_reply(), kOpened,
              R"(truncate 4 {"Developed":{"width":2,"height":2,"gain":1,"wb_scale":[1,1,1],"len":24}})"});
  auto opened = client.open(kFile);
  ASSERT_TRUE(opened.has_value());
  auto frame = client.develop(opened.value().handle, std::nullopt);
  ASSERT_FALSE(frame.has_value());
  expect_error(frame.error(), Kind::Stopped, "failed to fill whole buffer");
  EXPECT_EQ(frame.error().display(),
            "the RAW decoder stopped responding (the file may be malformed): failed to fill whole buffer");

  // The old handle never reaches a new process: Develop fails, Close is dropped.
  auto again = client.develop(opened.value().handle, std::nullopt);
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().kind, Kind::Stale);
  // Close has no way to report a stale handle, so it is dropped quietly and must not start a
  // decoder; the count stays at 1.
  client.close(opened.value().handle);
  EXPECT_EQ(fake->starts(), 1);

  // The next open starts a new decoder, whose handles are of a new generation.
  auto reopened = client.open(kFile);
  ASSERT_TRUE(reopened.has_value());
  EXPECT_EQ(fake->starts(), 2);
  // The script gives id 7 both times, so only the generation tells the two handles apart.
  EXPECT_NE(reopened.value().handle, opened.value().handle);
}

TEST_F(ClientWithFake, WritingToADeadDecoderFailsWithoutSignal) {
  // The script ends after the handshake, so the decoder exits while the
  // client is still writing a large file to it.
  start_with({hello_reply()});
  // 16 MiB is far more than a pipe holds, so the write cannot finish before the decoder exits.
  // Writing to a closed pipe raises SIGPIPE, which by default would end the whole test program.
  std::vector<std::uint8_t> large(16 << 20, 0x11);
  auto opened = client.open(large);
  ASSERT_FALSE(opened.has_value());
  // The decoder never took the file, here or on the one retry: not the
  // file's fault.
  EXPECT_EQ(opened.error().kind, Kind::Lost);
  EXPECT_EQ(fake->starts(), 2);
}

// NaN has no form in JSON and a negative gain makes no sense, so both are sent as 0.0. Absent
// multipliers are sent as null, which keeps them distinct from zeros.
TEST_F(ClientWithFake, DevelopSendsSanitisedMultipliersOrNull) {
  start_with({hello_reply(), kOpened, R"(reply {"Error":{"message":"x"}})", R"(reply {"Error":{"message":"y"}})"});
  auto opened = client.open(kFile);
  ASSERT_TRUE(opened.has_value());
  (void)client.develop(opened.value().handle, rawd::Multipliers{std::nanf(""), -1.0f, 2.0f, 0.5f});
  (void)client.develop(opened.value().handle, std::nullopt);
  auto log = fake->log();
  // One start, the handshake, Open and two Develops: the error replies caused neither a retry nor
  // a restart.
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0], "start");
  EXPECT_EQ(log[1], R"({"Hello":{"version":6}})");
  EXPECT_EQ(log[2], R"({"Open":{"len":4}})");
  EXPECT_EQ(log[3], R"({"Develop":{"handle":7,"wb":[0.0,0.0,2.0,0.5]}})");
  EXPECT_EQ(log[4], R"({"Develop":{"handle":7,"wb":null}})");
}

// A path must name an existing regular file, and this is checked before the question whether a
// decoder is running.
TEST_F(ClientWithFake, ThePathIsCheckedFirstAndFixedWhileADecoderRuns) {
  start_with({hello_reply(), kThumbnail3});
  auto missing = client.set_helper_path("/nonexistent/vornel-rawd");
  ASSERT_TRUE(missing.has_value());
  expect_error(*missing, Kind::Start, "RAW decoder path /nonexistent/vornel-rawd is not a file");
  auto folder = client.set_helper_path(test::bin_dir());
  ASSERT_TRUE(folder.has_value());
  EXPECT_EQ(folder->text, "RAW decoder path " + test::bin_dir().string() + " is not a file");

  ASSERT_TRUE(client.thumbnail(kFile).has_value());
  // Even the path already in use is refused while the process runs.
  auto running = client.set_helper_path(fake->program());
  ASSERT_TRUE(running.has_value());
  expect_error(*running, Kind::Start, "RAW decoder path cannot change after decoding has started");
  // Both rules are broken here, and the missing file is the one reported.
  auto still_missing = client.set_helper_path("/nonexistent/vornel-rawd");
  ASSERT_TRUE(still_missing.has_value());
  EXPECT_EQ(still_missing->text, "RAW decoder path /nonexistent/vornel-rawd is not a file");
}

TEST_F(ClientWithFake, AProgramThatCannotRunFailsToStart) {
  auto folder = test::scratch_dir("not-executable");
  auto program = folder / "vornel-rawd";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // start. A file created this way has no execute permission, so the path check accepts it and
  // only starting it fails.
  std::ofstream(program) << "not a program\n";
  ASSERT_FALSE(client.set_helper_path(program).has_value());
  auto opened = client.open(kFile);
  ASSERT_FALSE(opened.has_value());
  expect_error(opened.error(), Kind::Start, "cannot start " + program.string() + ": Permission denied");
  EXPECT_EQ(opened.error().display(),
            "the RAW decoder could not be started: cannot start " + program.string() + ": Permission denied");
}

}  // namespace
}  // namespace vornel
