// The presentation caption: when it shows and fades, what it says, and the
// canvas layer that shows it only in presentation mode with a photo open.

#include "library/views/presentation_microline.h"

#include "bridge/engine_replies.h"
#include "kit/timing.h"
#include "library/presentation_caption.h"
#include "session/edit_session.h"
#include "session/viewport_state.h"
#include "store_fixture.h"

#include <QTest>

// The application object comes from the folder's global test environment.

namespace vornel::library::test {
namespace {

// A part with nothing to say is left out together with its separator. No stars and no flag leave
// the bare name, and no stars with a reject give two parts, not three. One star takes the
// singular.
TEST(PresentationCaptionSummaryTest, NamesThePhotoThenItsStarsAndFlag) {
  struct Case {
    PhotoCullState cull;
    const char *summary;
  };
  const Case cases[] = {
      {{0, CullFlag::none}, "a.jpg"},
      {{1, CullFlag::pick}, "a.jpg · 1 star · Pick"},
      {{3, CullFlag::reject}, "a.jpg · 3 stars · Rejected"},
      {{0, CullFlag::reject}, "a.jpg · Rejected"},
  };
  for (const Case &c : cases) EXPECT_EQ(presentationCaptionSummary("a.jpg", c.cull), c.summary);
}

class PresentationMicrolineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.resize(600, 400);
    // The host is the parent and deletes the line, so no test may delete it. The name is set
    // before the host is shown.
    line = new PresentationMicroline(&host);
    line->setName("a.jpg");
    host.show();
  }
  QWidget host;
  PresentationMicroline *line = nullptr;
};

// The dwell starts again for every new photo, so a photo shown 1 s after
// the one before keeps the caption for its own full dwell.
TEST_F(PresentationMicrolineTest, ANewNameRestartsTheDwell) {
  EXPECT_TRUE(line->isShowing());
  EXPECT_TRUE(line->dwellTimer().isActive());
  // This uses up 700 ms of the first dwell. The 2000 ms bound below tells a restarted timer from
  // one still running only while the full dwell lies between 2000 and 2700 ms, so a longer dwell
  // needs a higher bound.
  QTest::qWait(700);
  line->setName("b.jpg");
  EXPECT_TRUE(line->isShowing());
  EXPECT_GT(line->dwellTimer().remainingTime(), 2000) << "counted from the new name, not the first";
  EXPECT_EQ(line->accessibleName(), "b.jpg");
}

TEST_F(PresentationMicrolineTest, ItFadesAfterTheDwellAndMarksAloneNeverBringItBack) {
  // The timing source is swapped before the new name is set, so the dwell which that name starts
  // falls under it. The source refers to fast, which is therefore declared first and destroyed
  // last.
  const kit::AcceleratedTiming fast(100);
  const kit::ScopedTimingSource timing(fast);
  line->setName("c.jpg");
  ASSERT_TRUE(vornel::test::runEventLoopUntil([&] { return !line->isShowing(); }, 30000));
  line->setCull({4, CullFlag::pick});
  // The event loop runs on for a moment so that a caption wrongly brought back by the marks would
  // have time to appear.
  QTest::qWait(100);
  EXPECT_FALSE(line->isShowing());
  EXPECT_EQ(line->accessibleName(), "c.jpg · 4 stars · Pick") << "the marks still redraw";
  line->setName("d.jpg");
  EXPECT_TRUE(line->isShowing());
}

TEST_F(PresentationMicrolineTest, ALongNameStaysOnOneLineAndTakesNoClicks) {
  line->setName(QString(300, QLatin1Char('x')) + ".jpg");
  // The reference is a line that was never given a name. Equal heights mean that the 304
  // characters do not wrap.
  EXPECT_EQ(line->sizeHint().height(), PresentationMicroline().sizeHint().height());
  EXPECT_TRUE(line->testAttribute(Qt::WA_TransparentForMouseEvents));
}

class PresentationCaptionLayerTest : public StoreFixture {};

TEST_F(PresentationCaptionLayerTest, ShownInPresentationWithAPhotoOpenAndCarriesItsMarks) {
  makeStore();
  const LibraryPhoto shown = photo("a.jpg", 9, true);
  listPhotos({shown});
  QWidget canvas;
  canvas.resize(800, 500);
  // The canvas owns the layer. It is local to the test, so the layer is gone before the fixture's
  // store that it was built on.
  auto *layer = new PresentationCaptionLayer(*store, &canvas);
  layer->setGeometry(canvas.rect());
  canvas.show();
  store->session().viewport().setPresentation(true);
  EXPECT_FALSE(layer->isVisible()) << "no photo open";

  store->open(shown);
  // The request reaches the engine some event-loop turns after open(), and last() on an empty list
  // would be invalid.
  ASSERT_TRUE(waitFor([&] { return !engine->opens.isEmpty(); }));
  engine->opens.last().answer(bridge::PhotoMeta{.id = "e", .name = "a.jpg", .width = 600, .height = 400});
  ASSERT_TRUE(waitFor([&] { return store->session().photoId().has_value(); }));
  store->setCull(shown.id, 2, CullFlag::pick);
  ASSERT_TRUE(waitFor([&] { return layer->isVisible(); }));
  EXPECT_EQ(layer->microline().accessibleName(), "a.jpg · 2 stars · Pick");
  const QRect pill = layer->microline().geometry();
  // QRect::bottom() is one less than top plus height, hence the added 1. In a layer 500 high the
  // pill ends at 470.
  EXPECT_EQ(pill.bottom() + 1, layer->height() - 30);
  EXPECT_NEAR(pill.center().x(), layer->width() / 2, 1);
  EXPECT_TRUE(layer->testAttribute(Qt::WA_TransparentForMouseEvents));

  store->session().viewport().setPresentation(false);
  EXPECT_FALSE(layer->isVisible());
  store->cullWriter().waitForDone();
}

}  // namespace
}  // namespace vornel::library::test
