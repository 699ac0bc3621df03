/*
 * Drives an edit session against a scripted engine and checks which histogram and waveform
 * measurements it asks for. An edit calls scheduleRender, the event loop runs until the engine has
 * recorded a request, and the test then answers or fails that held call by hand and looks at the
 * session's analysis state. Installing a photo already leads to one histogram request, so a test
 * counts its own requests from the second one on.
 */
#include "session/analysis_state.h"
#include "session/scope_kind.h"
#include "session/viewport_state.h"
#include "session_fixture.h"

#include <QElapsedTimer>
#include <QThread>

namespace vornel::session::test {
namespace {

using namespace bridge;
using vornel::test::runEventLoopFor;
using vornel::test::runEventLoopUntil;

HistogramData flatHistogram(qint64 total = 10) {
  return HistogramData{
      .r = QList<qint64>(256, 0), .g = QList<qint64>(256, 0), .b = QList<qint64>(256, 0), .total = total};
}

class EditSessionAnalysisTest : public SessionFixture {
 protected:
  // Waits for at least `count` requests, so one too many does not fail here; a test that needs the
  // exact number checks it afterwards.
  bool waitForHistograms(qsizetype count) {
    return runEventLoopUntil([&] { return engine->histograms.size() >= count; }, 30000);
  }
};

TEST_F(EditSessionAnalysisTest, ABurstOfEditsAsksForOneHistogramAfterThePause) {
  // This test measures real time, and the source is declared before the guard so that it outlives
  // it.
  const kit::TimingSource real;
  const kit::ScopedTimingSource restore(real);
  install(photo(QStringLiteral("ffi-1")));
  QElapsedTimer sinceLast;
  // Each edit restarts the pause; the GUI thread holds still between them,
  // so the pause cannot end inside the burst however loaded the machine is.
  for (int i = 1; i <= 5; ++i) {
    setExposure(i);
    session.scheduleRender();
    // Started again after each edit, so in the end it measures from the fifth one.
    sinceLast.start();
    // Five holds outlast the pause of 280: a pause counted from the first edit would be over as
    // soon as the loop runs, with sinceLast near 100.
    QThread::msleep(100);
  }
  ASSERT_TRUE(waitForHistograms(1));
  EXPECT_GE(sinceLast.elapsed(), 280);
  // Longer than one whole pause, so a second request left over from the burst would show up.
  runEventLoopFor(400);
  ASSERT_EQ(engine->histograms.size(), 1);

  const HistogramReq &request = engine->histograms[0].request;
  EXPECT_EQ(request.photoId, QStringLiteral("ffi-1"));
  EXPECT_EQ(request.recipe.value(QStringLiteral("exposure")), 5);
  EXPECT_EQ(request.maxEdge, 700);
  EXPECT_FALSE(request.preCurve);
  EXPECT_EQ(request.crop, session.doc().crop);
  EXPECT_TRUE(engine->waveforms.isEmpty());
  EXPECT_EQ(kit::timerIntervalMs(EditSession::measurementDelay), 280);
}

TEST_F(EditSessionAnalysisTest, TheWaveformFollowsOnlyWhileShownAndKeepsTheModeItWasAskedWith) {
  install(photo(QStringLiteral("ffi-1")));
  ASSERT_TRUE(waitForHistograms(1));
  EXPECT_TRUE(engine->waveforms.isEmpty());

  session.analysis().setActiveScope(ScopeKind::Waveform);
  session.analysis().setScopeChannel(HistChannel::Luma);
  session.scheduleRender();
  session.analysis().setScopeChannel(HistChannel::G);  // after the request was built
  ASSERT_TRUE(runEventLoopUntil([&] { return !engine->waveforms.isEmpty(); }, 30000));
  const WaveformReq &request = engine->waveforms[0].request;
  EXPECT_EQ(request.mode, QStringLiteral("luma"));
  EXPECT_EQ(request.cols, 256);
  EXPECT_EQ(request.levels, 128);
  EXPECT_EQ(request.maxEdge, 700);

  // Asked without a render, and built only now, so it takes the G channel set above.
  session.refreshWaveform();
  ASSERT_TRUE(runEventLoopUntil([&] { return engine->waveforms.size() == 2; }, 30000));
  EXPECT_EQ(engine->waveforms[1].request.mode, QStringLiteral("g"));

  session.viewport().setCurveEditorVisible(true);
  session.refreshPreCurveHistogram();
  ASSERT_TRUE(runEventLoopUntil(
      [&] {
        // Searches the whole list, because ordinary histograms of the same photo stand in it too.
        return std::any_of(engine->histograms.cbegin(), engine->histograms.cend(),
                           [](const auto &call) { return call.request.preCurve; });
      },
      30000));
}

TEST_F(EditSessionAnalysisTest, RefreshesDoNothingWithoutAPhoto) {
  // With the scope and the curve editor both shown, the missing photo is the only thing left to
  // hold the requests back.
  session.analysis().setActiveScope(ScopeKind::Waveform);
  session.viewport().setCurveEditorVisible(true);
  session.refreshWaveform();
  session.refreshPreCurveHistogram();
  session.scheduleRender();
  runEventLoopFor(50);
  EXPECT_TRUE(engine->waveforms.isEmpty());
  EXPECT_TRUE(engine->histograms.isEmpty());
}

TEST_F(EditSessionAnalysisTest, AFailureClearsTheHistogramAndAnOvertakenAnswerIsDropped) {
  install(photo(QStringLiteral("ffi-1")));
  ASSERT_TRUE(waitForHistograms(1));
  // Puts a histogram in place first, so that the failure below has something to clear.
  engine->histograms[0].answer(flatHistogram(10));
  ASSERT_TRUE(runEventLoopUntil([&] { return session.analysis().histogram().has_value(); }, 30000));

  session.scheduleRender();
  ASSERT_TRUE(waitForHistograms(2));
  engine->histograms[1].fail(QStringLiteral("gpu lost"));
  ASSERT_TRUE(runEventLoopUntil([&] { return !session.analysis().histogram(); }, 30000));

  // Asked, then overtaken by a newer schedule before it answers.
  session.scheduleRender();
  ASSERT_TRUE(waitForHistograms(3));
  session.scheduleRender();
  // The histogram is still empty from the failure, so if this overtaken answer were taken, its
  // total of 33 would appear.
  engine->histograms[2].answer(flatHistogram(33));
  runEventLoopFor(30);
  EXPECT_FALSE(session.analysis().histogram());
  ASSERT_TRUE(waitForHistograms(4));
  engine->histograms[3].answer(flatHistogram(44));
  ASSERT_TRUE(runEventLoopUntil([&] { return session.analysis().histogram().has_value(); }, 30000));
  EXPECT_EQ(session.analysis().histogram()->total, 44);
}

}  // namespace
}  // namespace vornel::session::test
