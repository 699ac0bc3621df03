/*
 * Checks how auto tone turns a histogram into slider values, first on the static functions alone
 * and then through a session. There autoTone asks the scripted engine for a histogram at default
 * values, the test answers the held call, and the computed values become one history step.
 * Ordinary measurements of the photo land in the same list and are told apart by the edit state
 * they carry.
 */
#include "session_fixture.h"

namespace vornel::session::test {
namespace {

using namespace bridge;
using vornel::test::runEventLoopUntil;

// Every pixel at `level` in all three channels.
HistogramData uniform(int level, qint64 total, qint64 shadowClip = 0, qint64 highlightClip = 0) {
  QList<qint64> counts(256, 0);
  counts[level] = total;
  return HistogramData{
      .r = counts, .g = counts, .b = counts, .total = total, .shadowClip = shadowClip, .highlightClip = highlightClip};
}

TEST(AutoToneRecipe, FollowsTheHistogram) {
  struct Case {
    const char *name;
    HistogramData histogram;
    Recipe expected;  // empty: no change at all
  };
  // Level 128 is 128 / 255 = 0.502, which lies 0.042 above 0.46; times 1.4 that lowers exposure by
  // about 0.0587.
  const double midExposure = (0.46 - 128.0 / 255.0) * 1.4;
  // The uniform cases that hold pixels all sit at level 128, so exposure, blacks and whites stay
  // the same and only the clipped share moves the rest: 100 of 1000 gives shadows 0.2, all 1000
  // give highlights -0.5.
  const Case cases[] = {
      {"mid grey, nothing clipped",
       uniform(128, 1000),
       {{"exposure", midExposure}, {"blacks", -0.5}, {"whites", 0.6}, {"highlights", 0}, {"shadows", 0}}},
      {"every pixel clips high",
       uniform(128, 1000, 0, 1000),
       {{"exposure", midExposure}, {"blacks", -0.5}, {"whites", 0.6}, {"highlights", -0.5}, {"shadows", 0}}},
      {"a tenth clips low",
       uniform(128, 1000, 100, 0),
       {{"exposure", midExposure}, {"blacks", -0.5}, {"whites", 0.6}, {"highlights", 0}, {"shadows", 0.2}}},
      {"no pixels", uniform(128, 0), {}},
      {"a channel without 256 levels",
       HistogramData{.r = QList<qint64>(255, 1), .g = QList<qint64>(256, 1), .b = QList<qint64>(256, 1), .total = 256},
       {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Recipe got = EditSession::autoToneRecipe(c.histogram);
    // The keys are compared first because the loop below checks nothing when the expected recipe
    // is empty.
    ASSERT_EQ(got.keys(), c.expected.keys());
    for (auto it = c.expected.cbegin(); it != c.expected.cend(); ++it) EXPECT_NEAR(got.value(it.key()), *it, 1e-9);
  }
  EXPECT_NEAR(midExposure, -0.0587, 1e-4);
}

TEST(AutoToneRecipe, PercentileWalksTheLevels) {
  QList<qint64> counts(256, 0);
  counts[10] = 1;
  counts[200] = 999;
  // The one pixel at level 10 is exactly 0.001 of the 1000, so a share that is just reached
  // already counts.
  EXPECT_DOUBLE_EQ(EditSession::percentileValue(counts, 0.001), 10 / 255.0);
  EXPECT_DOUBLE_EQ(EditSession::percentileValue(counts, 0.999), 200 / 255.0);
  // Without any counts there is no total to take a share of, and the result is 0.
  EXPECT_EQ(EditSession::percentileValue({}, 0.5), 0);
  EXPECT_EQ(EditSession::percentileValue(QList<qint64>(256, 0), 0.5), 0);
}

class EditSessionAutoToneTest : public SessionFixture {
 protected:
  void SetUp() override { install(photo(QStringLiteral("ffi-1"))); }

  // The auto-tone measurement: the only histogram carrying no edit state.
  const HeldCall<HistogramReq, HistogramData> *autoToneCall() const {
    // Returns the first match, so a test that runs auto tone twice must clear the list in between.
    // The pointer leads into that list and lasts only until the list changes.
    for (const auto &call : engine->histograms)
      if (!call.request.editState) return &call;
    return nullptr;
  }
  void runAutoTone(const HistogramData &answer) {
    session.autoTone();
    ASSERT_NE(autoToneCall(), nullptr);
    autoToneCall()->answer(answer);
  }
};

TEST_F(EditSessionAutoToneTest, MeasuresAtDefaultsAndRecordsOneStep) {
  // A committed edit makes the recipe differ from the defaults, so the request below shows that
  // the measurement leaves it out.
  setExposure(1.5);
  session.commit(QStringLiteral("Exposure"));
  runAutoTone(uniform(128, 1000));
  ASSERT_TRUE(runEventLoopUntil([&] { return session.history().last().label() == "Auto Tone"; }, 30000));

  const HistogramReq &request = autoToneCall()->request;
  EXPECT_EQ(request.recipe, defaults());
  EXPECT_FALSE(request.editState);
  EXPECT_EQ(request.maxEdge, 700);
  EXPECT_NEAR(session.doc().recipe.value(QStringLiteral("blacks")), -0.5, 1e-9);
  EXPECT_EQ(session.doc().recipe.value(QStringLiteral("contrast")), 0);

  // The same values again: no second step, though the photo renders again.
  const qsizetype steps = session.history().size();
  // An unchanged result leaves no trace in the history; the measurement that follows the new
  // render shows that the second run got through.
  const auto rendered = [&] {
    return std::any_of(engine->histograms.cbegin(), engine->histograms.cend(),
                       [](const auto &call) { return call.request.editState.has_value(); });
  };
  ASSERT_TRUE(runEventLoopUntil(rendered, 30000)) << "the first run's own measurement";
  // Cleared only after the first run's measurement has come in; otherwise that one could arrive
  // late and pass for the second run's.
  engine->histograms.clear();
  runAutoTone(uniform(128, 1000));
  ASSERT_TRUE(runEventLoopUntil(rendered, 30000));
  EXPECT_EQ(session.history().size(), steps);
}

TEST_F(EditSessionAutoToneTest, AnEmptyHistogramOrAnotherPhotoChangesNothing) {
  runAutoTone(uniform(128, 0));
  vornel::test::runEventLoopFor(30);
  EXPECT_EQ(session.history().size(), 1);

  engine->histograms.clear();
  session.autoTone();
  // The photo changes while the measurement is still held, so its answer belongs to ffi-1 and must
  // not touch ffi-2.
  install(photo(QStringLiteral("ffi-2")));
  ASSERT_NE(autoToneCall(), nullptr);
  autoToneCall()->answer(uniform(128, 1000));
  vornel::test::runEventLoopFor(30);
  EXPECT_EQ(session.photoId(), QStringLiteral("ffi-2"));
  EXPECT_EQ(session.history().size(), 1);
  EXPECT_FALSE(session.doc().recipe.contains(QStringLiteral("blacks")));
}

}  // namespace
}  // namespace vornel::session::test
