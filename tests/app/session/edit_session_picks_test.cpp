/*
 * Checks how the session samples the open photo for the white-balance eyedropper and the on-canvas
 * curve tool. The engine used here holds a request until the test answers or fails it, so a test
 * can open another photo or end a drag while a sample is still under way. The usual path is to
 * install a photo, call the session, answer the held request, and then read the document, the
 * history and the status messages. A photo must come first, because a session without one sends no
 * pick.
 */
#include "session_fixture.h"

namespace vornel::session::test {
namespace {

using bridge::CurvePointM;

class PicksTest : public SessionFixture {
 protected:
  void SetUp() override { install(photo("A")); }
  QString lastLabel() const { return session.history().back().label(); }
  QList<CurvePointM> rgbCurve() const { return session.doc().curves.rgb; }
  // Commits at once, so a step count taken after this call already includes the curve set here.
  void setRgbCurve(const QList<CurvePointM> &points) {
    bridge::EditDoc doc = session.doc();
    doc.curves.rgb = points;
    session.setDoc(doc);
    session.commit("Curve");
  }
  // The result's type is wrapped in type_identity_t so that Reply is deduced from the held call
  // alone; callers can then pass a bare WbData, a list or an EngineError and have it converted.
  template <class Reply>
  void answer(const HeldCall<bridge::WbReq, Reply> &call, std::type_identity_t<bridge::EngineResult<Reply>> result) {
    call.answer(std::move(result));
    // Lets continuations queued on the event loop run before the caller's checks, which matters
    // most where a test expects an answer to change nothing.
    vornel::test::runEventLoopFor(50);
  }
  void installRaw(const QString &id) {
    bridge::PhotoMeta meta = photo(id, 6000, 4000, true);
    meta.name = id + ".dng";
    meta.rawWhiteBalance = bridge::RawWhiteBalanceMetaM{.asShot = {5000, 10},
                                                        .autoValue = {5600, 4},
                                                        .minKelvin = 2000,
                                                        .maxKelvin = 50000,
                                                        .minTint = -150,
                                                        .maxTint = 150};
    install(meta);
  }
};

TEST_F(PicksTest, SamplesAskForTheOpenPhotoAndAnswerNoneOnAnError) {
  QFuture<std::optional<QList<double>>> sample = session.samplePixel({0.25, 0.75});
  ASSERT_EQ(engine->pixelSamples.size(), 1);
  const bridge::WbReq &request = engine->pixelSamples[0].request;
  EXPECT_EQ(request.photoId, "A");
  EXPECT_EQ(request.x, 0.25);
  EXPECT_EQ(request.y, 0.75);
  EXPECT_EQ(request.crop, session.doc().crop);
  engine->pixelSamples[0].fail("no image");
  sample.waitForFinished();
  EXPECT_EQ(sample.result(), std::nullopt);

  // With no photo installed the future comes back already finished and empty, and no pick reaches
  // the engine.
  EditSession empty(engine, defaults());
  QFuture<std::optional<bridge::WbData>> none = empty.previewWhiteBalance({0.5, 0.5});
  EXPECT_TRUE(none.isFinished());
  EXPECT_EQ(none.result(), std::nullopt);
  EXPECT_TRUE(engine->wbPicks.isEmpty());
}

// A sample's point is one of the picture the canvas shows, so the engine
// is asked to sample that picture: the whole crop where the canvas shows
// it, only its quarter turns while a mask is edited on the whole photo.
TEST_F(PicksTest, SamplesMeasureThePictureTheCanvasShows) {
  const bridge::CropM crop{.x = 0.2, .y = 0.1, .w = 0.6, .h = 0.7, .rotateQuarters = 1};
  session.setCrop(crop);
  ASSERT_EQ(session.doc().crop, crop);
  session.samplePixel({0.25, 0.75});
  session.go(bridge::EditorDestination::Masks);
  session.samplePixel({0.25, 0.75});
  ASSERT_EQ(engine->pixelSamples.size(), 2);
  EXPECT_EQ(engine->pixelSamples[0].request.crop, crop);
  EXPECT_EQ(engine->pixelSamples[1].request.crop, bridge::CropM{.rotateQuarters = 1});
}

TEST_F(PicksTest, TheEyedropperReportsWholeValuesInThePhotosOwnTerms) {
  struct Case {
    bool raw;
    bridge::WbData answer;
    QString status;
  };
  // RAW status values are cut towards zero, 5499.9 to 5499 and -3.7 to -3. The others are scaled
  // by 100 and rounded, so 0.013 reads +1 and -0.857 reads −86.
  const Case cases[] = {
      {true,
       {.temperature = 5499.9, .tint = -3.7, .mode = "custom", .kelvin = 5499.9},
       "White balance set (5499K, tint -3)"},
      {true, {.temperature = 5499.9, .tint = -3.7}, "White balance set (5499K, tint -3)"},
      // As the sliders show them, not the −1…1 values cut to whole numbers.
      {false, {.temperature = 0.013, .tint = -0.857}, "White balance set (temp +1, tint \u221286)"},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.status.toStdString());
    const QString id = QStringLiteral("P%1").arg(n++);
    if (c.raw)
      installRaw(id);
    else
      install(photo(id));
    session.pickWhiteBalance({0.5, 0.5});
    EXPECT_EQ(library.statusMessages.last(), "Sampling white balance…");
    answer(engine->wbPicks.last(), c.answer);
    ASSERT_FALSE(library.statuses.isEmpty());
    EXPECT_EQ(library.statuses.last().first, c.status);
    EXPECT_FALSE(library.statuses.last().second);
    EXPECT_EQ(lastLabel(), "White Balance");
    // Where the values land follows the answer, not the photo: the second case is a RAW photo
    // answered without a kelvin, and its values go into the recipe.
    if (c.answer.kelvin) {
      ASSERT_TRUE(session.doc().rawWhiteBalance);
      EXPECT_EQ(session.doc().rawWhiteBalance->mode, bridge::RawWhiteBalanceMode::Custom);
      EXPECT_DOUBLE_EQ(session.doc().rawWhiteBalance->kelvin, 5499.9);
    } else {
      EXPECT_EQ(session.doc().recipe.value("temperature"), c.answer.temperature);
      EXPECT_EQ(session.doc().recipe.value("tint"), c.answer.tint);
    }
  }
}

TEST_F(PicksTest, TheEyedropperNeverAppliesOnePhotosAnswerToAnother) {
  session.pickWhiteBalance({0.5, 0.5});
  answer(engine->wbPicks.last(), bridge::EngineError::engine("gone"));
  EXPECT_EQ(library.statusMessages.last(), "White-balance sample failed");
  EXPECT_EQ(session.history().size(), 1);

  // The answer asked for on A arrives with B open. It is dropped without a message, so the last
  // status is still the one from the start of the pick.
  session.pickWhiteBalance({0.5, 0.5});
  install(photo("B"));
  const bridge::EditDoc photoB = session.doc();
  answer(engine->wbPicks.last(), bridge::WbData{.temperature = 30, .tint = 5});
  EXPECT_EQ(session.doc(), photoB);
  EXPECT_EQ(session.history().size(), 1);
  EXPECT_EQ(library.statusMessages.last(), "Sampling white balance…");
}

class CurveTargetTest : public PicksTest {
 protected:
  void SetUp() override {
    PicksTest::SetUp();
    session.arm(CanvasArm::CurveTarget);
  }
  // Starts a drag and answers its sample with a grey of `tone`.
  void dragOnTone(double tone, double dyFraction) {
    session.curveTargetDrag({0.4, 0.6}, dyFraction);
    ASSERT_FALSE(engine->pixelSamples.isEmpty());
    answer(engine->pixelSamples.last(), QList<double>{tone, tone, tone});
  }
};

TEST_F(CurveTargetTest, TheSampledToneAddsAPointThatFollowsTheDrag) {
  struct Case {
    double sample, x;
  };
  // On the straight curve the new point starts at y equal to x. Its x is held between 0.04 and
  // 0.96, so samples of 0 and 1 do not land on the end points.
  for (const Case c : {Case{0.5, 0.5}, Case{0, 0.04}, Case{1, 0.96}}) {
    SCOPED_TRACE(c.sample);
    setRgbCurve(bridge::CurvesM::endpoints);
    dragOnTone(c.sample, 0);
    ASSERT_EQ(rgbCurve().size(), 3);
    EXPECT_NEAR(rgbCurve()[1].x, c.x, 1e-12);
    EXPECT_NEAR(rgbCurve()[1].y, c.x, 1e-12);
    session.endCurveTargetDrag();
  }

  // At its real pace the delayed recording waits out the drag's updates.
  const kit::AcceleratedTiming unhurried{1};
  const kit::ScopedTimingSource realPace{unhurried};
  setRgbCurve(bridge::CurvesM::endpoints);
  const int steps = int(session.history().size());
  dragOnTone(0.5, 0.5);
  // The point moves by 0.8 of the drag fraction: 0.5 + 0.8 × 0.5 = 0.9.
  EXPECT_NEAR(rgbCurve()[1].y, 0.9, 1e-12);
  // A fraction of 1 would carry the point past the top, so y stops at 1. The drag already has its
  // tone and asks for no second sample: the four are three from the loop and one from here.
  session.curveTargetDrag({0.4, 0.6}, 1);
  EXPECT_EQ(rgbCurve()[1].y, 1);
  EXPECT_EQ(engine->pixelSamples.size(), 4);
  session.endCurveTargetDrag();
  EXPECT_EQ(session.history().size(), steps + 1);
  EXPECT_EQ(lastLabel(), "Tone Curve");
  EXPECT_FALSE(session.hasPendingCommit());
}

TEST_F(CurveTargetTest, APointNearTheToneIsMovedInstead) {
  setRgbCurve({{0, 0}, {0.49, 0.3}, {1, 1}});
  // The point at 0.49 is close enough to the tone 0.5 to be taken over. It keeps its x and rises
  // by 0.8 × 0.25 = 0.2, from 0.3 to about 0.5.
  dragOnTone(0.5, 0.25);
  ASSERT_EQ(rgbCurve().size(), 3);
  EXPECT_EQ(rgbCurve()[1].x, 0.49);
  EXPECT_GT(rgbCurve()[1].y, 0.3 + 0.2 - 0.01);
}

TEST_F(CurveTargetTest, OneSampleAtATimeAndALateOneAfterTheDragChangesNothing) {
  const int steps = int(session.history().size());
  session.curveTargetDrag({0.4, 0.6}, 0.1);
  session.curveTargetDrag({0.4, 0.6}, 0.2);
  session.curveTargetDrag({0.4, 0.6}, 0.3);
  ASSERT_EQ(engine->pixelSamples.size(), 1);
  session.endCurveTargetDrag();
  answer(engine->pixelSamples[0], QList<double>{0.5, 0.5, 0.5});
  EXPECT_EQ(rgbCurve(), bridge::CurvesM::endpoints);
  EXPECT_EQ(session.history().size(), steps);

  // Nor does one that arrives after another photo was opened.
  session.curveTargetDrag({0.4, 0.6}, 0.1);
  install(photo("B"));
  // Arming the tool on B too leaves the change of photo, not an unarmed tool, as the reason the
  // late answer is dropped.
  session.arm(CanvasArm::CurveTarget);
  answer(engine->pixelSamples.last(), QList<double>{0.5, 0.5, 0.5});
  EXPECT_EQ(rgbCurve(), bridge::CurvesM::endpoints);
  EXPECT_EQ(session.history().size(), 1);
}

}  // namespace
}  // namespace vornel::session::test
