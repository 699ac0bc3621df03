// The pointer readouts' pumps and the hover rules that feed them, on a real
// session over the mock engine, with requests the test answers by hand.

#include "develop/canvas_readouts.h"

#include <gtest/gtest.h>

#include <QPromise>
#include <memory>

#include "bridge/mock_engine.h"
#include "develop/canvas_geometry.h"
#include "qt_event_loop.h"
#include "session/edit_session.h"
#include "session/viewport_state.h"

namespace vornel::develop {
namespace {

using session::CanvasArm;

// Requests that wait until the test answers them, oldest first.
template <typename T>
struct HeldRequests {
  // Entry n here and in `promises` belong to the same request, so a test can check where a request
  // was made and answer it with one index.
  QList<QPointF> points;
  // QPromise can be moved but not copied, so the list holds shared pointers. They also keep an
  // unanswered promise alive: destroying it would cancel its future.
  QList<std::shared_ptr<QPromise<std::optional<T>>>> promises;

  typename ReadoutPump<T>::Request request() {
    return [this](QPointF point) {
      points.append(point);
      auto promise = std::make_shared<QPromise<std::optional<T>>>();
      // Started but not finished, the future looks like a request still running until answer()
      // ends it.
      promise->start();
      promises.append(promise);
      return promise->future();
    };
  }
  // Without a value the promise finishes with no result at all, which is how a test plays a
  // request that has no answer.
  void answer(int index, std::optional<T> value) {
    if (value) promises[index]->addResult(*value);
    promises[index]->finish();
    // Gives the event loop time to deliver the finished future, so the test can check the readouts
    // right after this call.
    vornel::test::runEventLoopFor(20);
  }
};

class CanvasReadoutsTest : public ::testing::Test {
 protected:
  CanvasReadoutsTest() {
    vornel::test::ensureCoreApplication();
    // The requests are set here in the body because `loupe` and `preview` are declared after
    // `readouts` and do not exist yet when it is built.
    readouts.setLoupeRequest(loupe.request());
    readouts.setWbPreviewRequest(preview.request());
  }

  // Tests call this themselves, so that one of them can hover before any photo is open.
  void open() {
    const QString path = QStringLiteral("/photos/a.jpg");
    session.beginOpen(path);
    session.loadPhoto(engine->open(path).result().value(), path, {});
  }
  // A point over the photo (6000 × 4000 fitted into 1000 × 800).
  QPointF overImage(double x = 500) const { return {x, 400}; }
  // Taken from the session's own map, so expected points follow its layout and not numbers worked
  // out in the test.
  QRectF image() const { return session.canvasMap(canvas).rect(); }

  std::shared_ptr<bridge::MockEngine> engine = std::make_shared<bridge::MockEngine>();
  session::EditSession session{engine, {}};
  CanvasReadouts readouts{session};
  HeldRequests<QList<double>> loupe;
  HeldRequests<bridge::WbData> preview;
  const QSizeF canvas{1000, 800};
};

TEST_F(CanvasReadoutsTest, HoversDuringARequestCollapseToTheNewestPoint) {
  open();
  readouts.hover(overImage(300), canvas);
  ASSERT_EQ(loupe.points.size(), 1);
  // The request for 300 is still unanswered, so these three send nothing. 400 and 500 are
  // overwritten, and only 600 is waiting when the answer arrives and starts the second request.
  for (const double x : {400.0, 500.0, 600.0}) readouts.hover(overImage(x), canvas);
  EXPECT_EQ(loupe.points.size(), 1);
  loupe.answer(0, QList<double>{0.1, 0.2, 0.3});
  EXPECT_EQ(readouts.loupe(), (QList<double>{0.1, 0.2, 0.3}));
  ASSERT_EQ(loupe.points.size(), 2);
  // Requests get points in the photo's 0 to 1 range, not canvas points.
  EXPECT_EQ(loupe.points[1], clampedNormalizedPoint(overImage(600), image()));
  // A request without an answer keeps what is shown, and the pump goes idle.
  loupe.answer(1, std::nullopt);
  EXPECT_EQ(readouts.loupe(), (QList<double>{0.1, 0.2, 0.3}));
  EXPECT_FALSE(readouts.loupePump().isSampling());
  EXPECT_EQ(loupe.points.size(), 2);
}

TEST_F(CanvasReadoutsTest, ArmedPickPreviewsAndNeverSamplesTheLoupe) {
  open();
  // With this arm set, the same hover goes to the preview's pump instead of the loupe's.
  session.toggleArm(CanvasArm::WbPick);
  readouts.hover(overImage(), canvas);
  EXPECT_TRUE(loupe.points.isEmpty());
  ASSERT_EQ(preview.points.size(), 1);
  bridge::WbData answer;
  answer.temperature = 0.2;
  preview.answer(0, answer);
  ASSERT_TRUE(readouts.wbPreview());
  // Over the surround the preview goes.
  readouts.hover(QPointF(5, 5), canvas);
  EXPECT_FALSE(readouts.wbPreview());
  EXPECT_EQ(preview.points.size(), 1);
}

TEST_F(CanvasReadoutsTest, LoupeStaysOffWhereItWouldGetInTheWay) {
  open();
  const std::function<void()> setups[] = {
      [this] { session.go(bridge::EditorDestination::Crop); },
      [this] { session.go(bridge::EditorDestination::Masks); },
      [this] { session.toggleArm(CanvasArm::CurveTarget); },
      [this] { session.viewport().setSplitFraction(0.5); },
  };
  // The tool, the arm and the split are put back before each setup, so the loupe can be kept off
  // only by the one under test. The hover must come after the setup, and the checks after the loop
  // cover all four.
  for (const auto &setup : setups) {
    session.go(bridge::EditorDestination::Edit);
    session.arm(CanvasArm::None);
    session.viewport().setSplitFraction(-1);
    setup();
    readouts.hover(overImage(), canvas);
  }
  EXPECT_TRUE(loupe.points.isEmpty());
  EXPECT_TRUE(preview.points.isEmpty());
}

TEST_F(CanvasReadoutsTest, ArmingOrDisarmingClearsBothAndDropsTheAnswerInFlight) {
  open();
  readouts.hover(overImage(), canvas);
  // The first request has to be answered, or the next hover would wait behind it and not become
  // request 1.
  loupe.answer(0, QList<double>{1, 1, 1});
  readouts.hover(overImage(600), canvas);
  ASSERT_EQ(loupe.points.size(), 2);
  session.toggleArm(CanvasArm::WbPick);
  EXPECT_FALSE(readouts.loupe());
  // The answer to the hover before arming belongs to the cleared loupe.
  loupe.answer(1, QList<double>{0, 0, 0});
  EXPECT_FALSE(readouts.loupe());
  // This hover comes after arming, so it is the preview's request 0, while the loupe's two
  // requests lie behind.
  readouts.hover(overImage(), canvas);
  bridge::WbData answer;
  preview.answer(0, answer);
  ASSERT_TRUE(readouts.wbPreview());
  // The second toggle of the same arm disarms it, and that clears the preview just as arming
  // cleared the loupe.
  session.toggleArm(CanvasArm::WbPick);
  EXPECT_FALSE(readouts.wbPreview());
}

TEST_F(CanvasReadoutsTest, NothingSamplesWithoutAPhotoOrOnceThePointerLeaves) {
  readouts.hover(QPointF(500, 400), canvas);
  EXPECT_TRUE(loupe.points.isEmpty());
  open();
  readouts.hover(overImage(), canvas);
  loupe.answer(0, QList<double>{0.5, 0.5, 0.5});
  // A hover without a point means the pointer has left the canvas, and takes the shown value away.
  readouts.hover(std::nullopt, canvas);
  EXPECT_FALSE(readouts.loupe());
  // The trailing edge is outside the photo.
  readouts.hover(QPointF(image().right(), 400), canvas);
  EXPECT_EQ(loupe.points.size(), 1);
}

TEST(ReadoutAnchorTest, ThePhotoAnchorsOnlyWhenItFillsMostOfTheCanvas) {
  const QSizeF canvas(1000, 1000);
  // 710 of 1000 across is enough to anchor to the photo, while exactly 700, in the next case,
  // falls back to the whole canvas.
  const QRectF wide(145, 0, 710, 1000);
  EXPECT_EQ(readoutAnchorFrame(wide, canvas), wide);
  const QRectF narrow(150, 0, 700, 1000);
  EXPECT_EQ(readoutAnchorFrame(narrow, canvas), QRectF(0, 0, 1000, 1000));
  // Zoomed in: the photo's corner, even outside the canvas.
  const QRectF zoomed(-500, -400, 2000, 1800);
  EXPECT_EQ(readoutAnchorFrame(zoomed, canvas), zoomed);
  // An empty canvas still gives a frame of 1 × 1, never one without a size.
  EXPECT_EQ(readoutAnchorFrame(QRectF(), QSizeF(0, 0)).size(), QSizeF(1, 1));
}

}  // namespace
}  // namespace vornel::develop
