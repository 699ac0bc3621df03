/*
 * Checks how the bridge encodes requests for a scripted stub engine, queues them on its workers
 * and turns the answers into results or errors. A test scripts an answer under an export name, or
 * under the name plus a colon and the exact request, starts an operation and awaits its future;
 * the stub's log and counters then show what reached it. Tests of order, hanging reads and
 * teardown delay or hold the stub's calls. The stub is shared by the whole process, so it is reset
 * before a test, and its counts are read once the test's engine is gone.
 */
#include <gtest/gtest.h>

#include "bridge/shared_engine.h"
#include "engine_test_support.h"
#include "stub_engine.h"

#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <functional>
#include <future>
#include <limits>
#include <thread>

namespace vornel::bridge {
namespace {

using testing::await;
using testing::errorOf;
using testing::StubEngine;

// Holds no engine itself: a test makes one as a local, which is destroyed before TearDown runs, so
// the counts there take in the end of the session too.
class SharedEngineTest : public ::testing::Test {
 protected:
  void SetUp() override { stub().reset(); }
  // Every answer handed out was released, exactly once, and no call ever
  // reached a missing or freed session.
  void TearDown() override {
    EXPECT_EQ(stub().liveStrings(), 0);
    EXPECT_EQ(stub().liveBuffers(), 0);
    EXPECT_EQ(stub().misuses(), 0);
  }
  static const StubEngine &stub() { return StubEngine::instance(); }
  // Returned by pointer so that a test can end the engine at a chosen moment with reset() and look
  // at the log afterwards.
  static std::unique_ptr<SharedEngine> makeEngine() { return std::make_unique<SharedEngine>(stub().calls()); }
};

// The default revision of 7 differs from the revisions scripted in answers, so a test can tell
// which of the two was reported.
RenderReq renderRequest(quint64 revision = 7) {
  RenderReq request{.photoId = "ffi-1", .recipe = {{QStringLiteral("exposure"), 0.5}}, .maxEdge = 320};
  request.revision = revision;
  return request;
}

// One asynchronous operation, run against an engine, reduced to its error.
struct Operation {
  // The name that errors carry, which can differ from the export's: the operation "export" is
  // scripted as vornel_session_export.
  QString op;
  std::string exportName;
  // Yields nullopt on success, so that success and failure can be compared through one type.
  std::function<std::optional<EngineError>(SharedEngine &)> run;
};

// Requests that need a session and answer with a plain envelope. renderRaw and attachSurface are
// tested on their own because a pixel buffer or a layer comes with them. An operation added here
// is covered both without a session and against each malformed answer.
const std::vector<Operation> &sessionOperations() {
  static const std::vector<Operation> operations{
      {"open", "vornel_session_open", [](SharedEngine &e) { return errorOf(e.open("/p/a.jpg")); }},
      {"render", "vornel_session_render", [](SharedEngine &e) { return errorOf(e.render(renderRequest())); }},
      {"present", "vornel_session_present",
       [](SharedEngine &e) { return errorOf(e.present(PresentReq{.photoId = "ffi-1"})); }},
      {"histogram", "vornel_session_histogram",
       [](SharedEngine &e) { return errorOf(e.histogram(HistogramReq{.photoId = "ffi-1", .maxEdge = 900})); }},
      {"waveform", "vornel_session_waveform",
       [](SharedEngine &e) { return errorOf(e.waveform(WaveformReq{.photoId = "ffi-1", .mode = "luma"})); }},
      {"pickWhiteBalance", "vornel_session_pick_white_balance",
       [](SharedEngine &e) { return errorOf(e.pickWhiteBalance(WbReq{.photoId = "ffi-1", .x = 0.5, .y = 0.5})); }},
      {"samplePixel", "vornel_session_sample_pixel",
       [](SharedEngine &e) { return errorOf(e.samplePixel(WbReq{.photoId = "ffi-1", .x = 0.5, .y = 0.5})); }},
      {"export", "vornel_session_export",
       [](SharedEngine &e) { return errorOf(e.exportPhoto(ExportReq{.photoId = "ffi-1", .path = "/o/a.jpg"})); }},
      {"closePhoto", "vornel_session_close_photo", [](SharedEngine &e) { return errorOf(e.closePhoto("ffi-1")); }},
      {"renderPresets", "vornel_session_render_presets",
       [](SharedEngine &e) {
         return errorOf(e.renderPresets(RenderPresetsReq{.photoId = "ffi-1", .presets = {"Portra"}, .maxEdge = 120}));
       }},
      {"resizeSurface", "vornel_session_resize_surface",
       [](SharedEngine &e) { return errorOf(e.resizeSurface(10, 20)); }},
      {"setDisplayProfile", "vornel_session_set_display_profile",
       [](SharedEngine &e) { return errorOf(e.setDisplayProfile(std::nullopt, std::nullopt)); }},
  };
  return operations;
}

TEST_F(SharedEngineTest, WithoutSessionEveryRequestFailsBeforeReachingTheLibrary) {
  // Must come before the engine is made, since isReady() is asked straight afterwards.
  stub().failSessionCreate(true);
  stub().script("vornel_capabilities", R"({"importFormats":["dng"]})");
  auto engine = makeEngine();
  EXPECT_FALSE(engine->isReady());
  for (const Operation &operation : sessionOperations())
    EXPECT_EQ(operation.run(*engine), EngineError::noSession()) << operation.op.toStdString();
  EXPECT_EQ(errorOf(engine->renderRaw(renderRequest())), EngineError::noSession());
  // This path would go to the application's decoder and fail there, as the file does not exist.
  // The missing session has to be reported first.
  EXPECT_EQ(errorOf(engine->open("/p/a.heic")), EngineError::noSession());
  const auto layer = std::make_shared<int>(1);
  EXPECT_EQ(errorOf(engine->attachSurface(layer, 10, 10)), EngineError::noSession());
  // A count of 1 means the bridge kept no reference to the layer it turned away.
  EXPECT_EQ(layer.use_count(), 1);
  // With nothing to detach the future is finished on return, so waiting on it cannot block.
  auto detach = engine->detachSurface();
  EXPECT_TRUE(detach.isFinished());
  // The session-less catalogue still answers.
  ASSERT_TRUE(engine->capabilities());
  EXPECT_TRUE(engine->capabilities()->rawDecode);
  // The engine ends before the log is read, so a stray free of the session that was never made
  // would show up as well.
  engine.reset();
  for (const auto &call : stub().log())
    EXPECT_TRUE(call.function == "vornel_session_create" || call.function == "vornel_capabilities") << call.function;
}

// Every enveloped answer is read the same way: a text "err" first, then an
// "ok" member of the expected shape.
TEST_F(SharedEngineTest, AnswersMapToEngineErrors) {
  struct Case {
    const char *answer;
    // Takes the operation's name because a null or unreadable answer is reported with it, while an
    // engine error carries only the engine's text.
    std::function<std::optional<EngineError>(const QString &op)> expected;
  };
  const Case cases[] = {
      {nullptr, [](const QString &op) { return EngineError::ffiNull(op); }},
      {R"({"err":"x"})", [](const QString &) { return EngineError::engine("x"); }},
      {R"({"ok":{},"err":"photo not found: ffi-1"})",
       [](const QString &) { return EngineError::engine("photo not found: ffi-1"); }},
      {R"({})", [](const QString &op) { return EngineError::badResponse(op); }},
      {R"([1,2])", [](const QString &op) { return EngineError::badResponse(op); }},
      {"not json", [](const QString &op) { return EngineError::badResponse(op); }},
      {R"({"ok":"a text"})",
       [](const QString &op) -> std::optional<EngineError> {
         // Only the requests that read nothing from "ok" accept any value.
         if (op == "export" || op == "closePhoto" || op == "resizeSurface" || op == "setDisplayProfile")
           return std::nullopt;
         // The other operations need an object or a list in "ok", so a text there is unreadable to
         // them.
         return EngineError::badResponse(op);
       }},
      {R"({"ok":null})",
       [](const QString &op) -> std::optional<EngineError> {
         // For these four a null "ok" still counts as present. A missing one does not: {} is a bad
         // response for them too.
         if (op == "export" || op == "closePhoto" || op == "resizeSurface" || op == "setDisplayProfile")
           return std::nullopt;
         return EngineError::badResponse(op);
       }},
  };
  // One engine serves all 8 * 12 = 96 combinations, so a bad answer must not spoil the requests
  // after it.
  auto engine = makeEngine();
  for (const Case &c : cases) {
    for (const Operation &operation : sessionOperations()) {
      stub().script(operation.exportName, c.answer);
      EXPECT_EQ(operation.run(*engine), c.expected(operation.op))
          << operation.op.toStdString() << " answered " << (c.answer ? c.answer : "NULL");
    }
  }
}

TEST_F(SharedEngineTest, ErrNotTextIsIgnoredWhenOkIsThere) {
  // The number 3 is not a text, so it is no engine error. Export goes on to its "ok" and succeeds;
  // histogram has none and ends as a bad response.
  stub().script("vornel_session_export", R"({"err":3,"ok":{}})");
  stub().script("vornel_session_histogram", R"({"err":3})");
  auto engine = makeEngine();
  EXPECT_EQ(errorOf(engine->exportPhoto(ExportReq{.photoId = "ffi-1", .path = "/o/a.jpg"})), std::nullopt);
  EXPECT_EQ(errorOf(engine->histogram(HistogramReq{.photoId = "ffi-1"})), EngineError::badResponse("histogram"));
}

TEST_F(SharedEngineTest, RequestThatCannotBeEncodedIsNeverSent) {
  auto engine = makeEngine();
  RenderReq request = renderRequest();
  // JSON has no way to write infinity, so encoding fails, and the message names the offending
  // member.
  request.recipe[QStringLiteral("exposure")] = std::numeric_limits<double>::infinity();
  // Both requests are started before either is awaited; each must end with its own error instead
  // of staying pending.
  for (auto future : {engine->render(request), engine->render(request)}) {
    const auto error = errorOf(future);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), EngineError::Kind::Engine);
    EXPECT_TRUE(error->description().contains("exposure")) << error->description().toStdString();
  }
  // The read-back is encoded on the worker, yet it has to fail in the same way and send nothing.
  const auto raw = errorOf(engine->renderRaw(request));
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->kind(), EngineError::Kind::Engine);
  EXPECT_TRUE(stub().requestsTo("vornel_session_render").empty());
  EXPECT_TRUE(stub().requestsTo("vornel_session_render_rgba").empty());
}

TEST_F(SharedEngineTest, OpenSendsThePathAndReadsThePhoto) {
  stub().script("vornel_session_open",
                R"({"ok":{"id":"ffi-4","name":"a b.jpg","path":"/p/a b.jpg","width":640,"height":480,"isRaw":false}})");
  auto engine = makeEngine();
  const auto meta = await(engine->open(QStringLiteral("/p/a b.jpg")));
  ASSERT_TRUE(meta) << meta.error().description().toStdString();
  // isRaw is left at its default here, which has to equal the false in the answer.
  EXPECT_EQ(*meta, (PhotoMeta{.id = "ffi-4", .name = "a b.jpg", .width = 640, .height = 480}));
  // The encoder writes "/" as "\/". Keys that script or hold one exact request in the tests below
  // must use the same spelling.
  EXPECT_EQ(stub().requestsTo("vornel_session_open"), std::vector<std::string>{R"({"path":"\/p\/a b.jpg"})"});

  // Without path and isRaw the answer is refused, not completed with defaults.
  stub().script("vornel_session_open", R"({"ok":{"id":"ffi-4","name":"a.jpg","width":640,"height":480}})");
  EXPECT_EQ(errorOf(engine->open(QStringLiteral("/p/a.jpg"))), EngineError::badResponse("open"));
}

// HEIC and HEIF (any letter case) are decoded here; everything else goes to
// the engine's own open. A file that cannot be decoded never reaches it.
TEST_F(SharedEngineTest, OpenRoutesHeifToTheDecoder) {
  struct Case {
    const char *path;
    bool decodedHere;
  };
  // What counts is the whole suffix after the last dot: "heics" is a different one, a file named
  // plain "heic" has none, and "a.heic.jpg" is a jpg.
  const Case cases[] = {{"/nowhere/a.heic", true},   {"/nowhere/a.HEIF", true}, {"/nowhere/a.HeIc", true},
                        {"/nowhere/a.heics", false}, {"/nowhere/heic", false},  {"/nowhere/a.heic.jpg", false},
                        {"/nowhere/a.jpg", false}};
  auto engine = makeEngine();
  for (const Case &c : cases) {
    // Clears the log, so the empty checks below speak of this path alone. It drops the scripts
    // too, hence the answer is set again.
    stub().reset();
    stub().script("vornel_session_open", R"({"err":"cannot read"})");
    const auto error = errorOf(engine->open(QString::fromUtf8(c.path)));
    ASSERT_TRUE(error);
    if (c.decodedHere) {
      // None of these files exists, so the decoder fails and its message names the path.
      EXPECT_EQ(*error, EngineError::engine(QStringLiteral("Could not decode image: ") + c.path)) << c.path;
      EXPECT_TRUE(stub().requestsTo("vornel_session_open").empty()) << c.path;
    } else {
      EXPECT_EQ(*error, EngineError::engine("cannot read")) << c.path;
    }
    EXPECT_TRUE(stub().requestsTo("vornel_session_open_decoded").empty()) << c.path;
  }
}

TEST_F(SharedEngineTest, RenderAndPresentBuildTheirResults) {
  stub().script("vornel_session_render",
                R"({"ok":{"dataUrl":"data:image/png;base64,AAEC","width":3,"height":2,"revision":9}})");
  stub().script("vornel_session_present", R"({"ok":{"presented":false}})");
  auto engine = makeEngine();
  const auto render = await(engine->render(renderRequest(7)));
  ASSERT_TRUE(render);
  // The answer's revision wins over the 7 in the request. The next answer has none, and then the
  // request's 7 is reported.
  EXPECT_EQ(render->revision, 9u);
  // The length is given because the data starts with a zero byte, at which a plain C string would
  // end.
  EXPECT_EQ(render->pngData, QByteArray("\x00\x01\x02", 3));

  // In this raw literal \n is a JSON escape, so the decoded URL has a real line break inside its
  // base64. The picture is dropped, but the render still succeeds, even without a height.
  stub().script("vornel_session_render", R"({"ok":{"dataUrl":"data:image/png;base64,AA\nEC","width":3}})");
  const auto broken = await(engine->render(renderRequest(7)));
  ASSERT_TRUE(broken);
  EXPECT_EQ(broken->revision, 7u);
  EXPECT_FALSE(broken->pngData);

  PresentReq request{.photoId = "ffi-1"};
  const auto unshown = await(engine->present(request));
  ASSERT_TRUE(unshown);
  // Present answers carry no revision here, so the request's own is reported: 0 when unset, 12
  // below.
  EXPECT_EQ(unshown->revision, 0u);
  // A frame that was not shown is a valid result and not an error.
  EXPECT_FALSE(unshown->presented);
  request.revision = 12;
  stub().script("vornel_session_present", R"({"ok":{"presented":true}})");
  const auto shown = await(engine->present(request));
  EXPECT_EQ(shown->revision, 12u);
  EXPECT_TRUE(shown->presented);
}

TEST_F(SharedEngineTest, AnalysesAndPreviewsDecode) {
  stub().script("vornel_session_sample_pixel", R"({"ok":{"rgb":[0.25,0.5,1]}})");
  // Null for mode and kelvin reads as absent and does not fail the pick.
  stub().script("vornel_session_pick_white_balance",
                R"({"ok":{"temperature":10,"tint":-3,"mode":null,"kelvin":null,"sampleRgb":[0.1,0.2,0.3]}})");
  // A preset that fails keeps its place in the list with its name and no picture; the others are
  // unaffected.
  stub().script("vornel_session_render_presets",
                R"({"ok":[{"presetName":"A","dataUrl":"data:image/png;base64,AAEC","width":120,"height":80},
                          {"presetName":"B","error":"preset not found"}]})");
  auto engine = makeEngine();
  EXPECT_EQ(await(engine->samplePixel(WbReq{.photoId = "ffi-1"})).value(), (QList<double>{0.25, 0.5, 1}));
  const auto pick = await(engine->pickWhiteBalance(WbReq{.photoId = "ffi-1"}));
  ASSERT_TRUE(pick);
  EXPECT_FALSE(pick->mode);
  EXPECT_EQ(pick->tint, -3);
  const auto previews = await(engine->renderPresets(RenderPresetsReq{.photoId = "ffi-1", .presets = {"A", "B"}}));
  ASSERT_TRUE(previews);
  ASSERT_EQ(previews->size(), 2);
  EXPECT_TRUE((*previews)[0].pngData);
  EXPECT_EQ((*previews)[1].presetName, "B");
  EXPECT_FALSE((*previews)[1].pngData);
}

TEST_F(SharedEngineTest, RawThumbnailNeedsNoSessionButAnImage) {
  stub().failSessionCreate(true);
  // The height is missing, and the thumbnail is accepted all the same.
  stub().script("vornel_thumbnail", R"({"ok":{"dataUrl":"data:image/jpeg;base64,/9j/","width":160}})");
  auto engine = makeEngine();
  const auto thumbnail = await(engine->rawThumbnail(QStringLiteral("/p/a.dng"), 160));
  ASSERT_TRUE(thumbnail);
  EXPECT_EQ(thumbnail->jpegData, QByteArray("\xff\xd8\xff", 3));
  EXPECT_EQ(stub().requestsTo("vornel_thumbnail"), std::vector<std::string>{R"({"path":"\/p\/a.dng","maxEdge":160})"});

  // No comma separates the header from the data, so no picture can be read. A thumbnail without
  // one is an error, whereas a render without one succeeds.
  stub().script("vornel_thumbnail", R"({"ok":{"dataUrl":"data:image/jpeg;base64/9j/"}})");
  EXPECT_EQ(errorOf(engine->rawThumbnail("/p/a.dng", 160)), EngineError::badResponse("rawThumbnail"));
  stub().script("vornel_thumbnail", nullptr);
  EXPECT_EQ(errorOf(engine->rawThumbnail("/p/a.dng", 160)), EngineError::ffiNull("rawThumbnail"));
}

// The pixel buffer beside the answer must hold exactly the frame, and it is
// released exactly once whatever the answer says.
TEST_F(SharedEngineTest, RenderRawTakesExactlyTheFrameAndReleasesTheBuffer) {
  struct Case {
    const char *answer;
    long long pixelLength;  // -1: no buffer
    std::optional<EngineError> expected;
  };
  const auto bad = EngineError::badResponse("renderRaw");
  // A frame of 2 by 1 pixels at four bytes each needs exactly 8 bytes, so 7, 12, 0 and no buffer
  // are all refused. The huge width is 2 to the power of 62: times a height of 4 it is 2 to the
  // power of 64, which wraps to 0 in 64 bits and would match the empty buffer if the product were
  // not checked for overflow.
  const Case cases[] = {
      {R"({"ok":{"width":2,"height":1,"revision":5}})", 8, std::nullopt},
      {nullptr, 8, EngineError::ffiNull("renderRaw")},
      {R"({"err":"photo not found: ffi-1"})", 8, EngineError::engine("photo not found: ffi-1")},
      {R"({"ok":{"width":2,"height":1}})", 7, bad},
      {R"({"ok":{"width":2,"height":1}})", 12, bad},
      {R"({"ok":{"width":2,"height":1}})", 0, bad},
      {R"({"ok":{"width":2,"height":1}})", -1, bad},
      {R"({"ok":{"width":2}})", 8, bad},
      {R"({"ok":{"width":4611686018427387904,"height":4}})", 0, bad},
      {R"({"ok":null})", 8, bad},
      {"not json", 8, bad},
  };
  auto engine = makeEngine();
  for (const Case &c : cases) {
    // Sets the freed count back to zero, so each case can expect exactly one release or none.
    stub().reset();
    stub().script("vornel_session_render_rgba", c.answer);
    stub().setPixels(c.pixelLength, 200);
    const auto result = await(engine->renderRaw(renderRequest(3)));
    const std::string label = std::string(c.answer ? c.answer : "NULL") + " with " + std::to_string(c.pixelLength);
    if (c.expected) {
      ASSERT_FALSE(result) << label;
      EXPECT_EQ(result.error(), *c.expected) << label;
    } else {
      ASSERT_TRUE(result) << label;
      EXPECT_EQ(result->revision, 5u);
      EXPECT_EQ(result->rgbaData, QByteArray(8, char(200)));
    }
    EXPECT_EQ(stub().liveBuffers(), 0) << label;
    // An empty buffer is still a buffer and must be released; only -1 hands out none. The answer
    // plays no part, so error cases release theirs too.
    EXPECT_EQ(stub().buffersFreed(), c.pixelLength >= 0 ? 1 : 0) << label;
    EXPECT_EQ(stub().misuses(), 0) << label;
  }
}

TEST_F(SharedEngineTest, RequestsReachTheEngineOneAtATimeInOrder) {
  stub().script("vornel_session_close_photo", R"({"ok":{}})");
  stub().script("vornel_session_open",
                R"({"ok":{"id":"ffi-1","name":"a.jpg","path":"/p/a.jpg","width":6,"height":4,"isRaw":false}})");
  // Stretches each call so that two running at once would overlap and raise the concurrency count.
  stub().setCallDelayMicroseconds(200);
  auto engine = makeEngine();
  std::vector<std::string> expected;
  QList<EngineFuture<Done>> closes;
  for (int i = 0; i < 100; ++i) {
    const QString id = QStringLiteral("ffi-%1").arg(i);
    closes.append(engine->closePhoto(id));
    // Builds the request text by hand in the order of submission, which the log must reproduce.
    expected.push_back(R"({"photoId":")" + id.toStdString() + R"("})");
    // Opening a file that needs no RAW decoder shares the worker.
    if (i % 10 == 0) {
      // The future is dropped on purpose, as a request runs whether or not anyone keeps its
      // future. With i at 0, 10 and so on to 90, ten opens join the 100 closes.
      engine->open(QStringLiteral("/p/%1.jpg").arg(i));
      expected.push_back(R"({"path":"\/p\/)" + std::to_string(i) + R"(.jpg"})");
    }
  }
  for (auto &close : closes) EXPECT_TRUE(await(close));
  engine.reset();
  std::vector<std::string> seen;
  // Leaves out the calls that make and free the session, which belong to no request.
  for (const auto &call : stub().log())
    if (call.function == "vornel_session_close_photo" || call.function == "vornel_session_open")
      seen.push_back(call.request);
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(stub().maxConcurrentCalls(), 1);
}

// A RAW decoder that hangs holds up the RAW open that reached it and what
// queues behind it for the decoder, never the session's other work.
TEST_F(SharedEngineTest, AHungRawDecoderHoldsUpOnlyTheDecodersWork) {
  stub().script("vornel_session_open",
                R"({"ok":{"id":"ffi-2","name":"b.jpg","path":"/p/b.jpg","width":6,"height":4,"isRaw":false}})");
  stub().script("vornel_session_close_photo", R"({"ok":{}})");
  // An empty payload is enough for the thumbnail to succeed.
  stub().script("vornel_thumbnail", R"({"ok":{"dataUrl":"data:,"}})");
  // The key includes the request, so only this file hangs; the open of b.jpg gets the general
  // answer above.
  stub().hold(R"(vornel_session_open:{"path":"\/p\/hung.NEF"})");
  auto engine = makeEngine();
  // The order matters: the thumbnail queues behind the hung open for the decoder, while the JPEG
  // open and the close, though asked for later, must overtake both.
  auto hung = engine->open(QStringLiteral("/p/hung.NEF"));
  auto thumbnail = engine->rawThumbnail(QStringLiteral("/p/c.dng"), 64);
  auto jpeg = engine->open(QStringLiteral("/p/b.jpg"));
  auto close = engine->closePhoto(QStringLiteral("ffi-1"));
  // Generous: only a wrong lane makes them wait at all.
  QDeadlineTimer deadline(std::chrono::seconds(30));
  while (!(jpeg.isFinished() && close.isFinished()) && !deadline.hasExpired()) QThread::msleep(1);
  // Noted before the release and tested with EXPECT, so a failure still reaches releaseHeld() and
  // the held call is let go.
  const bool answeredMeanwhile = jpeg.isFinished() && close.isFinished();
  EXPECT_TRUE(answeredMeanwhile);
  EXPECT_FALSE(hung.isFinished());
  EXPECT_FALSE(thumbnail.isFinished());
  stub().releaseHeld();
  EXPECT_TRUE(await(hung));
  EXPECT_TRUE(await(thumbnail));
  ASSERT_TRUE(await(jpeg));
  EXPECT_EQ(await(jpeg)->name, "b.jpg");
  EXPECT_TRUE(await(close));
}

TEST_F(SharedEngineTest, TeardownFinishesQueuedRequestsBeforeFreeingTheSession) {
  stub().script("vornel_session_close_photo", R"({"ok":{}})");
  // Twenty calls of 2 ms make at least 40 ms of work, so reset() finds most of the requests still
  // queued.
  stub().setCallDelayMicroseconds(2000);
  auto engine = makeEngine();
  for (int i = 0; i < 20; ++i) engine->closePhoto(QStringLiteral("ffi-%1").arg(i));
  engine.reset();
  const auto log = stub().log();
  // One call to make the session, 20 closes and one to free it.
  ASSERT_EQ(log.size(), 22u);
  EXPECT_EQ(log.front().function, "vornel_session_create");
  EXPECT_EQ(log.back().function, "vornel_session_free");
  // TearDown checks that no call reached the freed session.
}

// A read stuck on a hung mount (Develop's open, a RAW thumbnail) must not
// keep the engine from ending; an export queued before it still ends first.
TEST_F(SharedEngineTest, TeardownWaitsForExportsAndLeavesAStuckReadBehindWithItsSession) {
  stub().script("vornel_session_export", R"({"ok":{}})");
  // One read is held on the session's worker and one on the decoder's, so teardown meets a stuck
  // call in both places.
  stub().hold(R"(vornel_session_open:{"path":"\/p\/hung.jpg"})");
  stub().hold(R"(vornel_thumbnail:{"path":"\/p\/hung.NEF","maxEdge":64})");
  auto engine = makeEngine();
  // The export is queued ahead of the stuck open on the same worker, so it can finish; the close
  // queued after that open never gets its turn.
  auto exported = engine->exportPhoto(ExportReq{.photoId = "ffi-1", .path = "/o/a.jpg"});
  auto open = engine->open(QStringLiteral("/p/hung.jpg"));
  auto thumbnail = engine->rawThumbnail(QStringLiteral("/p/hung.NEF"), 64);
  auto queuedBehind = engine->closePhoto(QStringLiteral("ffi-1"));

  // Fulfilled only once reset() has returned. This gives the test a wait with a time limit, which
  // joining the thread does not offer.
  std::promise<void> ended;
  std::future<void> teardown = ended.get_future();
  std::thread tearing([&] {
    engine.reset();
    ended.set_value();
  });
  // Generous: the wait is for the stuck read, which the engine gives up on
  // within a second; a hang is turned into a failure.
  const bool endedWhileStuck = teardown.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  EXPECT_TRUE(endedWhileStuck);
  EXPECT_TRUE(exported.isFinished());
  EXPECT_FALSE(open.isFinished());
  EXPECT_FALSE(thumbnail.isFinished());
  // A copy taken while the reads are still stuck: the session must not be freed under a call that
  // is using it, and the queued close must not have started.
  const auto calls = stub().log();
  EXPECT_TRUE(std::none_of(calls.begin(), calls.end(), [](const auto &call) {
    return call.function == "vornel_session_free" || call.function == "vornel_session_close_photo";
  }));

  // Comes before join(): had teardown hung on the reads, this would let it end and the join
  // return.
  stub().releaseHeld();
  tearing.join();
  // Static, as no engine is left to ask. The abandoned calls must be over before TearDown counts
  // strings and before another test resets the stub.
  EXPECT_TRUE(SharedEngine::workLeftBehindEndsWithin(std::chrono::seconds(60)));
  EXPECT_TRUE(await(exported));
  // A request that never ran ends as cancelled, so whoever waits on it is not left hanging.
  EXPECT_TRUE(queuedBehind.isCanceled());
  // These two only have to end; whether they carry a result is left open.
  open.waitForFinished();
  thumbnail.waitForFinished();
  // The session is freed last, after the read that was using it has returned.
  EXPECT_EQ(stub().log().back().function, "vornel_session_free");
}

TEST_F(SharedEngineTest, AttachKeepsTheLayerUntilDetach) {
  auto engine = makeEngine();
  // Use counts show who holds a layer: 2 means the test and the bridge, 1 the test alone.
  const auto first = std::make_shared<int>(1);
  const auto second = std::make_shared<int>(2);
  stub().script("vornel_session_attach_surface", R"({"ok":{}})");
  ASSERT_TRUE(await(engine->attachSurface(first, 800, 600)));
  // The engine gets the raw pointer beside the request, whose JSON carries only the size.
  EXPECT_EQ(stub().lastLayer(), first.get());
  EXPECT_EQ(stub().requestsTo("vornel_session_attach_surface"),
            std::vector<std::string>{R"({"width":800,"height":600})"});
  EXPECT_EQ(first.use_count(), 2);

  // Refused: the first surface stays in use.
  stub().script("vornel_session_attach_surface", R"({"err":"surface already attached"})");
  EXPECT_EQ(errorOf(engine->attachSurface(second, 800, 600)), EngineError::engine("surface already attached"));
  EXPECT_EQ(first.use_count(), 2);
  EXPECT_EQ(second.use_count(), 1);
  // A refusal must not trigger a detach, which would take down the surface still in use.
  EXPECT_TRUE(stub().requestsTo("vornel_session_detach_surface").empty());

  // The bridge has let go of the layer by the time this future finishes, so the count can be read
  // right after.
  engine->detachSurface().waitForFinished();
  EXPECT_EQ(first.use_count(), 1);
  EXPECT_EQ(stub().requestsTo("vornel_session_detach_surface").size(), 1u);
}

// An answer that cannot be read leaves open whether the engine kept the
// layer, so the bridge detaches and holds no layer.
TEST_F(SharedEngineTest, UnreadableAttachAnswerDetaches) {
  // The cast gives the list a single element type; a bare nullptr among string literals would not
  // compile. The third answer is unreadable because its "err" is no text and there is no "ok".
  for (const char *answer : {static_cast<const char *>(nullptr), "[]", "{\"err\":4}", "garbage"}) {
    stub().reset();
    // Made inside the loop, so the engine of one round has ended before the next round resets the
    // stub.
    auto engine = makeEngine();
    const auto earlier = std::make_shared<int>(1);
    stub().script("vornel_session_attach_surface", R"({"ok":{}})");
    ASSERT_TRUE(await(engine->attachSurface(earlier, 10, 10)));
    const auto layer = std::make_shared<int>(2);
    stub().script("vornel_session_attach_surface", answer);
    // All four answers are reported as ffiNull, even those that are text and would be a bad
    // response for other requests.
    EXPECT_EQ(errorOf(engine->attachSurface(layer, 10, 10)), EngineError::ffiNull("attachSurface"));
    EXPECT_EQ(layer.use_count(), 1);
    // The earlier layer goes too: after the detach the engine uses no surface, so nothing is left
    // to keep it alive for.
    EXPECT_EQ(earlier.use_count(), 1);
    EXPECT_EQ(stub().requestsTo("vornel_session_detach_surface").size(), 1u);
  }
}

TEST_F(SharedEngineTest, DisplayProfileRequestForms) {
  struct Case {
    std::optional<QByteArray> icc;
    std::optional<DisplayProofSpace> space;
    std::string request;
  };
  // A profile with content wins over the named space. An empty one counts as no profile, so the
  // space is sent, and with neither the request is an empty object.
  const Case cases[] = {
      {QByteArray("\xff\xfe\x01", 3), DisplayProofSpace::DisplayP3, R"({"iccBase64":"\/\/4B"})"},
      {QByteArray(), DisplayProofSpace::ProphotoRgb, R"({"space":"prophotoRgb"})"},
      {std::nullopt, DisplayProofSpace::Srgb, R"({"space":"srgb"})"},
      {std::nullopt, std::nullopt, "{}"},
  };
  stub().script("vornel_session_set_display_profile", R"({"ok":{}})");
  auto engine = makeEngine();
  std::vector<std::string> expected;
  for (const Case &c : cases) {
    EXPECT_TRUE(await(engine->setDisplayProfile(c.icc, c.space)));
    expected.push_back(c.request);
  }
  EXPECT_EQ(stub().requestsTo("vornel_session_set_display_profile"), expected);
}

// A 2³ table of the engine's own making: every alpha 255.
CreativeLutM smallLut(char alpha = char(255)) {
  QByteArray data;
  for (int texel = 0; texel < 8; ++texel)
    for (const char byte : {char(texel * 30), char(255 - texel), char(texel), alpha}) data.append(byte);
  return CreativeLutM{.size = 2, .data = data, .amount = 0.5};
}

RenderReq renderWithLut(const CreativeLutM &lut) {
  RenderReq request = renderRequest();
  request.editState = EditStateM{.lut = lut};
  return request;
}

// The first request hands the table to the engine's cache and, like every
// later one, names it by the engine's id with its own amount. A table the
// cache refuses, or one the engine could not have made, always goes inline
// and is offered once only.
TEST_F(SharedEngineTest, CreativeLutTravelsByTheEngineCacheIdWhenTheEngineTakesIt) {
  struct Case {
    const char *name;
    CreativeLutM lut;
    const char *cacheAnswer;
    // Whether the table's text is sent to the engine's cache at all.
    bool offered;
    // Whether requests then name the table by id; if not, they carry its data.
    bool byId;
  };
  // The refused answer needs the delimiter x, because its message contains the characters that
  // would close a plain raw string.
  const Case cases[] = {
      {"cached", smallLut(), R"({"ok":{"lutId":"lut-3"}})", true, true},
      {"refused", smallLut(), R"x({"err":"invalid or unsupported .cube LUT (need LUT_3D_SIZE 2..64)"})x", true, false},
      {"not the engine's", smallLut(char(7)), R"({"ok":{"lutId":"lut-3"}})", false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    stub().reset();
    stub().script("vornel_session_cache_lut", c.cacheAnswer);
    stub().script("vornel_session_render", R"({"ok":{"width":3,"height":2}})");
    stub().script("vornel_session_present", R"({"ok":{"presented":true}})");
    auto engine = makeEngine();
    ASSERT_TRUE(await(engine->render(renderWithLut(c.lut))));
    PresentReq present{.photoId = "ffi-1"};
    present.editState = EditStateM{.lut = c.lut};
    // Same table, other amount: the table must be recognised without regard to the amount, or it
    // would be offered a second time.
    present.editState->lut->amount = 0.25;
    ASSERT_TRUE(await(engine->present(present)));
    ASSERT_TRUE(await(engine->render(renderWithLut(c.lut))));

    const std::vector<std::string> offers = stub().requestsTo("vornel_session_cache_lut");
    if (c.offered) {
      ASSERT_EQ(offers.size(), 1u);
      // Searching backwards from position 0 makes this a prefix test. The row is the first texel
      // scaled by 255: 0, 255, 0 becomes 0, 1, 0.
      EXPECT_EQ(offers[0].rfind(R"({"text":"LUT_3D_SIZE 2\n0.000000 1.000000 0.000000\n)", 0), 0u) << offers[0];
    } else {
      EXPECT_TRUE(offers.empty());
    }
    const std::vector<std::string> renders = stub().requestsTo("vornel_session_render");
    ASSERT_EQ(renders.size(), 2u);
    const std::string presented = stub().requestsTo("vornel_session_present").at(0);
    if (c.byId) {
      // The amount travels with each request and not with the cached table: 0.25 here, 0.5 in the
      // two renders.
      EXPECT_NE(presented.find(R"("lut":{"amount":0.25,"lutId":"lut-3"})"), std::string::npos) << presented;
      for (const std::string &render : renders)
        EXPECT_NE(render.find(R"("lut":{"amount":0.5,"lutId":"lut-3"})"), std::string::npos) << render;
    } else {
      EXPECT_EQ(presented.find("lutId"), std::string::npos) << presented;
      // The inline form starts with the first texel's bytes.
      for (const std::string &render : renders) EXPECT_NE(render.find(R"("data":[0,255,0,)"), std::string::npos);
    }
  }
}

// A request whose encoding waits for the LUT's registration still fails,
// unsent, when it cannot be written.
TEST_F(SharedEngineTest, RequestWaitingForItsLutIsNeverSentWhenItCannotBeEncoded) {
  stub().script("vornel_session_cache_lut", R"({"ok":{"lutId":"lut-1"}})");
  auto engine = makeEngine();
  CreativeLutM lut = smallLut();
  // Only the amount is unwritable. The table itself is sound and gets registered, which is why one
  // cache request is expected below, and the failure appears when the render is encoded
  // afterwards.
  lut.amount = std::numeric_limits<double>::quiet_NaN();
  const auto render = await(engine->render(renderWithLut(lut)));
  ASSERT_FALSE(render);
  EXPECT_EQ(render.error().kind(), EngineError::Kind::Engine);
  EXPECT_EQ(stub().requestsTo("vornel_session_cache_lut").size(), 1u);
  EXPECT_TRUE(stub().requestsTo("vornel_session_render").empty());
}

// A read-back, encoded on the worker, hands a new table to the engine's
// cache itself; the requests after it name the table by its id.
TEST_F(SharedEngineTest, ReadBackHandsANewLutToTheEngineCacheItself) {
  stub().script("vornel_session_cache_lut", R"({"ok":{"lutId":"lut-2"}})");
  stub().script("vornel_session_render_rgba", R"({"ok":{"width":2,"height":1}})");
  stub().setPixels(8, 200);
  stub().script("vornel_session_present", R"({"ok":{"presented":true}})");
  auto engine = makeEngine();
  // The read-back goes first, so no earlier request has registered the table for it.
  ASSERT_TRUE(await(engine->renderRaw(renderWithLut(smallLut()))));
  PresentReq present{.photoId = "ffi-1"};
  // Built afresh with equal bytes in another buffer, so the single cache request below shows that
  // tables are matched by content.
  present.editState = EditStateM{.lut = smallLut()};
  ASSERT_TRUE(await(engine->present(present)));

  EXPECT_EQ(stub().requestsTo("vornel_session_cache_lut").size(), 1u);
  // The read-back already uses the id, so registration happened before its own request was
  // encoded.
  const std::string readBack = stub().requestsTo("vornel_session_render_rgba").at(0);
  EXPECT_NE(readBack.find(R"("lut":{"amount":0.5,"lutId":"lut-2"})"), std::string::npos) << readBack;
  const std::string presented = stub().requestsTo("vornel_session_present").at(0);
  EXPECT_NE(presented.find(R"("lut":{"amount":0.5,"lutId":"lut-2"})"), std::string::npos) << presented;
}

}  // namespace
}  // namespace vornel::bridge
