// The readouts over the canvas, in a Develop view offscreen on the mock
// engine: the pointer drives the loupe and the white-balance preview through
// requests the test supplies, and the cards sit where the anchor rule puts
// them; the latency display follows the environment variable.

#include "develop/views/canvas_readout_layers.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QVBoxLayout>
#include <QtConcurrent>

#include "bridge/mock_engine.h"
#include "develop/canvas_geometry.h"
#include "develop/canvas_readouts.h"
#include "develop/views/develop_view.h"
#include "develop/views/metal_canvas_view.h"
#include "develop_test_app.h"
#include "qt_event_loop.h"
#include "session/edit_session.h"
#include "basics/app_defaults.h"
#include "basics/app_storage_keys.h"

namespace vornel::develop {
namespace {

using session::CanvasArm;

// Drives a whole Develop view with simulated mouse moves and reads back the text, place and
// visibility of the readout cards. The constructor replaces the loupe and preview requests with
// canned futures, then shows the window and loads a mock photo, so a test can start by hovering.
// Answers arrive from worker threads, so tests run the event loop until a card appears before they
// read it. Positions are worked out afresh from the session's current canvas map.
class CanvasReadoutLayersTest : public ::testing::Test {
 protected:
  CanvasReadoutLayersTest() {
    // The display is decided when a view is created, so a value inherited from the environment has
    // to go before the view below is made.
    qunsetenv("VORNEL_LATENCY_HUD");
    window.resize(1200, 800);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    view = new DevelopView(session, {}, &window);
    layout->addWidget(view);
    view->readouts().setLoupeRequest([](QPointF point) {
      // Red echoes the sampled x, so the card's first row tells where the pointer was read; green
      // and blue are fixed.
      return QtConcurrent::run([point] { return std::optional(QList<double>{point.x(), 0.5, 0}); });
    });
    view->readouts().setWbPreviewRequest([](QPointF) {
      bridge::WbData preview;
      preview.temperature = 0.25;
      preview.tint = -0.1;
      preview.sampleRgb = {1, 1, 1};
      return QtConcurrent::run([preview] { return std::optional(preview); });
    });
    window.show();
    const QString path = QStringLiteral("/photos/a.jpg");
    session.beginOpen(path);
    session.loadPhoto(engine->open(path).result().value(), path, {});
    // Lets pending layout and paint events run, so the canvas has its size when a test first asks
    // for positions.
    vornel::test::runEventLoopFor(30);
  }

  MetalCanvasView *canvas() const { return view->canvas(); }
  // The cast is unchecked: ask only for layers that are readouts. A layer that doesn't exist comes
  // back null.
  ReadoutLayer *layer(CanvasLayer which) const { return static_cast<ReadoutLayer *>(canvas()->layer(which)); }
  QRectF image() const { return session.canvasMap(QSizeF(canvas()->size())).rect(); }
  void hoverAt(QPointF point) {
    QTest::mouseMove(canvas(), point.toPoint());
    vornel::test::runEventLoopFor(60);
  }

  // Before any widget.
  const bool application = (test::ensureDevelopApplication(), true);
  // Members are destroyed in reverse order: the window goes first and takes its child view with
  // it, while the session the view was built on still exists.
  std::shared_ptr<bridge::MockEngine> engine = std::make_shared<bridge::MockEngine>();
  session::EditSession session{engine, {}};
  QWidget window;
  DevelopView *view = nullptr;
};

TEST_F(CanvasReadoutLayersTest, LoupeFollowsThePointerInThePhotosCorner) {
  ReadoutLayer *loupe = layer(CanvasLayer::LoupeReadout);
  ASSERT_TRUE(loupe);
  EXPECT_TRUE(loupe->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_FALSE(loupe->card()->isVisible());
  hoverAt(image().center());
  // The 30 seconds are a ceiling, not a delay; the wait ends as soon as the card shows.
  ASSERT_TRUE(vornel::test::runEventLoopUntil([&] { return loupe->card()->isVisible(); }, 30000));
  // The photo's centre has x = 0.5, and 0.5 × 255 = 127.5 shows as 128, or 50%. Green is the fixed
  // 0.5 and blue the fixed 0.
  EXPECT_EQ(loupe->card()->rowTexts(), QStringList({"R 128  50%", "G 128  50%", "B   0   0%"}));
  const QRectF frame = readoutAnchorFrame(image(), QSizeF(canvas()->size()));
  // QRect::right() is left + width - 1, hence the + 1 to reach the true edge. The tolerance of 1
  // allows for whole-pixel placement.
  EXPECT_NEAR(loupe->card()->geometry().right() + 1, frame.right() - readoutPadding, 1);
  EXPECT_NEAR(loupe->card()->geometry().top(), frame.top() + readoutPadding, 1);
  // Over the surround it goes.
  hoverAt(QPointF(2, 2));
  EXPECT_FALSE(loupe->card()->isVisible());
}

TEST_F(CanvasReadoutLayersTest, TheLoupeKeepsToThePhotosCornerWhenTheCropTurnsIt) {
  ReadoutLayer *loupe = layer(CanvasLayer::LoupeReadout);
  hoverAt(image().center());
  ASSERT_TRUE(vornel::test::runEventLoopUntil([&] { return loupe->card()->isVisible(); }, 30000));
  const QRect before = loupe->card()->geometry();
  bridge::CropM turned = session.doc().crop;
  turned.rotateQuarters = 1;
  // The pointer stays still from here to the checks, so the crop change alone has to move the
  // card.
  session.setCrop(turned);
  vornel::test::runEventLoopFor(30);
  const QRectF frame = readoutAnchorFrame(image(), QSizeF(canvas()->size()));
  EXPECT_NE(loupe->card()->geometry(), before);
  EXPECT_NEAR(loupe->card()->geometry().right() + 1, frame.right() - readoutPadding, 1);
  EXPECT_NEAR(loupe->card()->geometry().top(), frame.top() + readoutPadding, 1);
  // The next test's pointer starts away from the photo, as this one's did.
  hoverAt(QPointF(2, 2));
}

TEST_F(CanvasReadoutLayersTest, ALeavingReadoutFadesOutWhereItWasUnlessMotionIsReduced) {
  ReadoutLayer *loupe = layer(CanvasLayer::LoupeReadout);
  // Looked up by name on each call, because the widget is deleted once its fade ends and a kept
  // pointer would dangle.
  const auto afterimage = [&] { return loupe->findChild<QWidget *>(QStringLiteral("vornel.kit.afterimage")); };
  for (const bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "reduced" : "with motion");
    // This store is reached through a static call, not the fixture, so a value set here outlasts
    // the pass; each pass sets its own.
    shell::AppDefaults::store().setValue(shell::AppStorageKeys::reduceMotion, reduced);
    hoverAt(image().center());
    ASSERT_TRUE(vornel::test::runEventLoopUntil([&] { return loupe->card()->isVisible(); }, 30000));
    // Taken while the card still shows, to compare with the afterimage left in its place.
    const QRect card = loupe->card()->geometry();
    hoverAt(QPointF(2, 2));
    EXPECT_FALSE(loupe->card()->isVisible());
    if (reduced) {
      EXPECT_FALSE(afterimage());
      continue;
    }
    ASSERT_TRUE(afterimage());
    EXPECT_EQ(afterimage()->geometry(), card);
    EXPECT_TRUE(afterimage()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !afterimage(); }, 30000));
  }
  shell::AppDefaults::store().setValue(shell::AppStorageKeys::reduceMotion, true);
}

TEST_F(CanvasReadoutLayersTest, ArmedPickShowsOnlyThePreview) {
  session.toggleArm(CanvasArm::WbPick);
  hoverAt(image().center());
  ReadoutLayer *preview = layer(CanvasLayer::WbPreviewReadout);
  ASSERT_TRUE(vornel::test::runEventLoopUntil([&] { return preview->card()->isVisible(); }, 30000));
  // The preview's 0.25 and -0.1 are shown times 100, as +25 and 10 with a true minus sign
  // (U+2212), not a hyphen.
  EXPECT_EQ(preview->card()->rowTexts(), QStringList({QString::fromUtf8("Temp +25 · Tint \u221210")}));
  EXPECT_FALSE(layer(CanvasLayer::LoupeReadout)->card()->isVisible());
  // The second toggle disarms the pick, and the preview goes without the pointer moving.
  session.toggleArm(CanvasArm::WbPick);
  EXPECT_FALSE(preview->card()->isVisible());
}

TEST_F(CanvasReadoutLayersTest, LatencyDisplayOnlyWhenSwitchedOnAtCreation) {
  EXPECT_FALSE(view->latencyHudEnabled());
  EXPECT_FALSE(canvas()->layer(CanvasLayer::LatencyHud));
  // Set after the fixture's view exists, so only the view created next sees it. It is cleared
  // straight after, and that view keeps its display.
  qputenv("VORNEL_LATENCY_HUD", "1");
  DevelopView withHud(session, {});
  qunsetenv("VORNEL_LATENCY_HUD");
  EXPECT_TRUE(withHud.latencyHudEnabled());
  auto *hud = static_cast<ReadoutLayer *>(withHud.canvas()->layer(CanvasLayer::LatencyHud));
  ASSERT_TRUE(hud);
  session.analysis().setLastRenderLatency(session::RenderLatencySample{QStringLiteral("present"), 16.0});
  // This second view is never shown, so isVisible() would be false whatever the card's state;
  // isVisibleTo() asks whether it would show along with its view.
  EXPECT_TRUE(hud->card()->isVisibleTo(&withHud));
  EXPECT_EQ(hud->card()->rowTexts(), QStringList({"PRESENT 16.0 ms"}));
  EXPECT_EQ(hud->card()->pos(), QPoint(LatencyHudLayer::inset, LatencyHudLayer::inset));
}

}  // namespace
}  // namespace vornel::develop
