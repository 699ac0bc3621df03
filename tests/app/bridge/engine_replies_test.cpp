/*
 * Checks how engine answers in JSON become records. An envelope holds an ok payload or an err
 * message; okPayload decodes the payload strictly and answers nothing on a mismatch, while the
 * FromPayload builders work on already parsed JSON and replace some missing members with defaults.
 * Pixels come beside the JSON rather than in it, so their size is checked against the stated
 * frame.
 */
#include <gtest/gtest.h>

#include "bridge/engine_replies.h"
#include "bridge/json_codec.h"

namespace vornel::bridge {
namespace {

const char *openAnswer = R"({"ok":{"id":"ffi-3","name":"a.dng","path":"/p/a.dng","width":6000,"height":4000,
  "isRaw":true,"captureDate":null,"rawWhiteBalance":null,"lensCorrection":null}})";

TEST(EngineReplies, OpenPayloadWithNullOptionals) {
  const auto meta = JsonCodec::okPayload<PhotoMeta>(openAnswer);
  ASSERT_TRUE(meta);
  // The null capture date becomes an empty text, and the other null members stay at their
  // defaults.
  EXPECT_EQ(*meta, (PhotoMeta{QStringLiteral("ffi-3"), QStringLiteral("a.dng"), 6000, 4000, true, QString()}));

  Json full = Json::parse(openAnswer);
  full["ok"]["captureDate"] = "2024:05:01 12:30:00";
  full["ok"]["rawWhiteBalance"] = Json::parse(
      R"({"asShot":{"kelvin":5200,"tint":3},"auto":{"kelvin":5000,"tint":1},"minKelvin":2000,"maxKelvin":12000,"minTint":-150,"maxTint":150})");
  full["ok"]["lensCorrection"] =
      Json::parse(R"({"status":"matched","lens":"L","source":"database","confidence":0.9,"candidates":null})");
  const auto rich = JsonCodec::okPayload<PhotoMeta>(full.dump());
  ASSERT_TRUE(rich);
  EXPECT_EQ(rich->captureDate, QStringLiteral("2024:05:01 12:30:00"));
  ASSERT_TRUE(rich->rawWhiteBalance);
  // The JSON member auto is held in autoValue, as auto is a C++ keyword.
  EXPECT_EQ(rich->rawWhiteBalance->autoValue, (RawWhiteBalanceValueM{5000, 1}));
  ASSERT_TRUE(rich->lensCorrection);
  EXPECT_TRUE(rich->lensCorrection->isMatched());
  EXPECT_FALSE(rich->lensCorrection->candidates);

  // Width is required: without it the whole record is refused.
  Json noWidth = Json::parse(openAnswer);
  noWidth["ok"].erase("width");
  EXPECT_FALSE(JsonCodec::okPayload<PhotoMeta>(noWidth.dump()));
}

TEST(EngineReplies, ScopeAndPickAnswers) {
  const auto luma = JsonCodec::okPayload<WaveformData>(
      R"({"ok":{"cols":2,"levels":2,"luma":[1,2,3,4],"total":4,"shadowClip":0,"highlightClip":1}})");
  ASSERT_TRUE(luma);
  // Luma and the colour channels are separate optionals, and a channel left out reads the same as
  // one given as null.
  EXPECT_TRUE(luma->luma);
  EXPECT_FALSE(luma->r || luma->g || luma->b);
  const auto red = JsonCodec::okPayload<WaveformData>(
      R"({"ok":{"cols":1,"levels":2,"r":[1,2],"luma":null,"total":2,"shadowClip":0,"highlightClip":0}})");
  ASSERT_TRUE(red);
  EXPECT_TRUE(red->r);
  EXPECT_FALSE(red->luma);

  const Json bins = Json(std::vector<int>(256, 1));
  Json histogram{{"r", bins}, {"g", bins}, {"b", bins}, {"total", 256}, {"shadowClip", 0}, {"highlightClip", 0}};
  EXPECT_TRUE(JsonCodec::okPayload<HistogramData>(Json{{"ok", histogram}}.dump()));
  histogram.erase("shadowClip");
  EXPECT_FALSE(JsonCodec::okPayload<HistogramData>(Json{{"ok", histogram}}.dump()));

  const auto pick = JsonCodec::okPayload<WbData>(
      R"({"ok":{"temperature":12.5,"tint":-3,"mode":null,"kelvin":null,"sampleRgb":[0.5,0.4,0.3]}})");
  ASSERT_TRUE(pick);
  EXPECT_FALSE(pick->mode);
  EXPECT_FALSE(pick->kelvin);
  EXPECT_EQ(pick->sampleRgb.size(), 3);
  const auto sample = JsonCodec::okPayload<SampleData>(R"({"ok":{"rgb":[0.1,0.2,0.3]}})");
  ASSERT_TRUE(sample);
  EXPECT_EQ(sample->rgb, (QList<double>{0.1, 0.2, 0.3}));
}

TEST(EngineReplies, DataUrls) {
  struct Case {
    Json value;
    std::optional<QByteArray> image;
  };
  const Case cases[] = {
      {"data:image/png;base64,iVBORw0=", QByteArray("\x89PNG\r", 5)},
      {"data:image/png;base64,", QByteArray()},
      {"data:image/png;base64iVBORw0=", std::nullopt},     // no comma
      {"data:image/png;base64,iVBO\nRw0=", std::nullopt},  // line break
      {"data:image/png;base64,iVBORw0", std::nullopt},     // missing padding
      {"data:image/png;base64,iV*ORw0=", std::nullopt},
      {42, std::nullopt},
  };
  // A present but empty image differs from none: nothing after the comma decodes to no bytes,
  // while a fault such as missing padding refuses the URL.
  for (const Case &c : cases) EXPECT_EQ(imageFromDataUrl(c.value), c.image) << c.value.dump();
}

TEST(EngineReplies, BuiltRecordsFallBackWhereAllowed) {
  const Json rendered =
      Json::parse(R"({"photoId":"p","revision":9,"dataUrl":"data:image/png;base64,AAEC","width":3,"height":2})");
  const RenderResult render = renderResultFromPayload(rendered, 4);
  EXPECT_EQ(render.revision, 9u);
  EXPECT_EQ(render.width, 3);
  EXPECT_EQ(render.pngData, QByteArray("\x00\x01\x02", 3));

  // An unreadable image and a width that is not an integer do not refuse the record; they leave no
  // image and width 0, and the missing revision becomes the fallback 4.
  const RenderResult noRevision = renderResultFromPayload(Json::parse(R"({"dataUrl":"broken","width":1.5})"), 4);
  EXPECT_EQ(noRevision.revision, 4u);
  EXPECT_EQ(noRevision.width, 0);
  EXPECT_FALSE(noRevision.pngData);

  // With neither a revision in the payload nor a fallback the result is 0; with both, as in 13
  // against 12, the payload wins.
  EXPECT_EQ(presentResultFromPayload(Json::parse(R"({"presented":true})"), std::nullopt).revision, 0u);
  EXPECT_EQ(presentResultFromPayload(Json::parse(R"({"presented":true})"), 12).revision, 12u);
  EXPECT_EQ(presentResultFromPayload(Json::parse(R"({"revision":13})"), 12).revision, 13u);
  EXPECT_TRUE(presentResultFromPayload(Json::parse(R"({"presented":true})"), 1).presented);
  EXPECT_FALSE(presentResultFromPayload(Json::parse(R"({"presented":false})"), 1).presented);

  const std::uint8_t pixels[8] = {1, 2, 3, 255, 4, 5, 6, 255};
  // Two pixels by one at four bytes each need exactly the 8 bytes passed.
  const auto buffer = gradedBufferFromPayload(Json::parse(R"({"width":2,"height":1})"), pixels, 8, 3);
  ASSERT_TRUE(buffer);
  EXPECT_EQ(buffer->revision, 3u);
  EXPECT_EQ(buffer->rgbaData, QByteArray(reinterpret_cast<const char *>(pixels), 8));
  EXPECT_FALSE(gradedBufferFromPayload(Json::parse(R"({"width":2,"height":1})"), pixels, 0, 3));
  EXPECT_FALSE(gradedBufferFromPayload(Json::parse(R"({"width":2})"), pixels, 8, 3));
  // The buffer must hold the whole frame and nothing more; sizes whose
  // product overflows never match.
  EXPECT_FALSE(gradedBufferFromPayload(Json::parse(R"({"width":2,"height":1})"), pixels, 7, 3));
  EXPECT_FALSE(gradedBufferFromPayload(Json::parse(R"({"width":1,"height":1})"), pixels, 8, 3));
  // The signs cancel, as -2 x -1 x 4 is 8 and fits the buffer, so the product alone cannot refuse
  // this frame.
  EXPECT_FALSE(gradedBufferFromPayload(Json::parse(R"({"width":-2,"height":-1})"), pixels, 8, 3));
  // The width is 2^62, so width times height is 2^64, which wraps to 0 in 64 bits and would match
  // the empty buffer.
  EXPECT_FALSE(gradedBufferFromPayload(Json::parse(R"({"width":4611686018427387904,"height":4})"), pixels, 0, 3));
  // Here the pixel count still fits, and the wrap to 0 comes with the four bytes per pixel.
  EXPECT_FALSE(gradedBufferFromPayload(Json::parse(R"({"width":4611686018427387904,"height":1})"), pixels, 0, 3));
  EXPECT_TRUE(buffer->picture.isEmpty());
  // A part of the picture says where it lies; one past the picture's edges
  // would be drawn beside it.
  const auto part = gradedBufferFromPayload(
      Json::parse(R"({"width":2,"height":1,"x":7,"y":4,"pictureWidth":9,"pictureHeight":5})"), pixels, 8, 3);
  ASSERT_TRUE(part);
  // The part just reaches both edges, 7 + 2 = 9 and 4 + 1 = 5, which is allowed.
  EXPECT_EQ(part->origin, QPoint(7, 4));
  EXPECT_EQ(part->picture, QSize(9, 5));
  // Each frame leaves the 9 by 5 picture: 8 + 2 passes the width, 5 + 1 the height, -1 starts
  // before it, and the largest signed 64-bit integer would overflow if the width were added to it.
  for (const char *outside :
       {R"({"width":2,"height":1,"x":8,"y":0,"pictureWidth":9,"pictureHeight":5})",
        R"({"width":2,"height":1,"x":0,"y":5,"pictureWidth":9,"pictureHeight":5})",
        R"({"width":2,"height":1,"x":-1,"y":0,"pictureWidth":9,"pictureHeight":5})",
        R"({"width":2,"height":1,"x":9223372036854775807,"y":0,"pictureWidth":9,"pictureHeight":5})"})
    EXPECT_FALSE(gradedBufferFromPayload(Json::parse(outside), pixels, 8, 3)) << outside;

  const auto previews = presetPreviewsFromPayload(Json::parse(
      R"([{"presetName":"Portra","dataUrl":"data:image/png;base64,AAEC","width":120,"height":80},
          {"presetName":"Nope","error":"preset not found"}])"));
  ASSERT_TRUE(previews);
  ASSERT_EQ(previews->size(), 2);
  EXPECT_EQ((*previews)[0].width, 120);
  // A preview that failed keeps its place and name, with no image and zero size, so one failure
  // does not lose the list.
  EXPECT_EQ((*previews)[1].presetName, QStringLiteral("Nope"));
  EXPECT_FALSE((*previews)[1].pngData);
  EXPECT_EQ((*previews)[1].width, 0);
  EXPECT_FALSE(presetPreviewsFromPayload(Json::object()));
  // An entry that is not an object refuses the whole list, unlike an entry with an error.
  EXPECT_FALSE(presetPreviewsFromPayload(Json::parse(R"([{"presetName":"A"},"B"])")));

  // A thumbnail needs its image, whereas a missing height becomes 0.
  EXPECT_FALSE(thumbnailFromPayload(Json::parse(R"({"width":10,"height":10})")));
  const auto thumbnail = thumbnailFromPayload(Json::parse(R"({"dataUrl":"data:image/jpeg;base64,/9j/","width":10})"));
  ASSERT_TRUE(thumbnail);
  EXPECT_EQ(thumbnail->height, 0);
  EXPECT_EQ(thumbnail->jpegData, QByteArray("\xff\xd8\xff", 3));
}

TEST(EngineReplies, Capabilities) {
  EXPECT_FALSE(capabilitiesFromAnswer(nullptr));
  // Text that is not JSON is still kept as the first member, with both capabilities off.
  EXPECT_EQ(capabilitiesFromAnswer("not json"), (EngineCapabilities{QStringLiteral("not json"), false, false}));
  const char *answer = R"({"version":"1","importFormats":["jpg","arw"],"nativeLivePreview":true})";
  EXPECT_EQ(capabilitiesFromAnswer(answer), (EngineCapabilities{QString::fromLatin1(answer), true, true}));
  // One entry that is not text spoils the format list, so dng does not count here.
  EXPECT_EQ(capabilitiesFromAnswer(R"({"importFormats":["dng",3],"nativeLivePreview":1})")->rawDecode, false);
  EXPECT_EQ(capabilitiesFromAnswer(R"({"importFormats":["dng",3],"nativeLivePreview":1})")->directMetalPresent, false);
}

TEST(JsonCodec, EnvelopeIsReadErrFirst) {
  struct Case {
    const char *answer;
    std::optional<QString> message;
    bool payload;
  };
  const Case cases[] = {
      {R"({"ok":{"a":1}})", std::nullopt, true},
      {R"({"err":"photo not open"})", QStringLiteral("photo not open"), false},
      {R"({"ok":{"a":1},"err":"both"})", QStringLiteral("both"), false},
      {R"({"ok":{"a":1},"err":5})", std::nullopt, true},
      {R"({"ok":null})", std::nullopt, false},
      {R"({})", std::nullopt, false},
      {R"([1,2])", std::nullopt, false},
      {"not json", std::nullopt, false},
  };
  for (const Case &c : cases) {
    const AnswerEnvelope envelope = JsonCodec::readEnvelope(c.answer);
    // The message and the payload are checked apart, because a null ok or an answer that is not an
    // object yields neither.
    EXPECT_EQ(envelope.engineMessage, c.message) << c.answer;
    EXPECT_EQ(envelope.payload.has_value(), c.payload) << c.answer;
  }
}

TEST(JsonCodec, OkPayloadAnswersNothingOnAnyMismatch) {
  EXPECT_FALSE(JsonCodec::okPayload<SampleData>(R"({"ok":null})"));
  EXPECT_FALSE(JsonCodec::okPayload<SampleData>(R"({"err":"no samples"})"));
  EXPECT_FALSE(JsonCodec::okPayload<SampleData>(R"({"ok":{"rgb":"red"}})"));
  EXPECT_FALSE(JsonCodec::okPayload<SampleData>(R"({"ok":{}})"));
  EXPECT_FALSE(JsonCodec::okPayload<SampleData>("{\"ok\":"));
  // The bad byte sits in an unrelated member, yet the whole answer is refused.
  EXPECT_FALSE(JsonCodec::okPayload<SampleData>("{\"ok\":{\"rgb\":[1]},\"x\":\"\xff\"}"));  // not UTF-8
  // A valid ok is decoded here even beside an err text, which readEnvelope would put first.
  EXPECT_TRUE(JsonCodec::okPayload<SampleData>(R"({"ok":{"rgb":[1]},"err":"ignored","extra":[]})"));
}

}  // namespace
}  // namespace vornel::bridge
