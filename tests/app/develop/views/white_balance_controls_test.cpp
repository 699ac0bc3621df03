// The white-balance block offscreen on the mock engine: which set a photo
// gets, the RAW well and sliders with their limits, the relative sliders on
// the recipe, and the eyedropper's arming.

#include "develop/views/white_balance_controls.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <limits>

#include "bridge/mock_engine.h"
#include "develop_test_app.h"
#include "kit/views/param_slider.h"
#include "kit/views/segmented_well.h"
#include "kit/views/theme.h"
#include "qt_event_loop.h"
#include "session/edit_session.h"
#include "session/viewport_state.h"

namespace vornel::develop {
namespace {

using bridge::RawWhiteBalanceMode;
using session::CanvasArm;

// As Shot is 5200 K with tint 10, Auto is 6100 K with tint -5. All four numbers differ, so a test
// can tell which balance a slider shows.
bridge::RawWhiteBalanceMetaM rawFacts(double minKelvin = 2000, double maxKelvin = 50000) {
  return {{5200, 10}, {6100, -5}, minKelvin, maxKelvin, -150, 150};
}

// The application is made in the constructor, before a test body builds its first widget.
class WhiteBalanceControlsTest : public ::testing::Test {
 protected:
  WhiteBalanceControlsTest() { test::ensureDevelopApplication(); }

  // Flag and facts are set independently of each other and of the file, so a test can also open a
  // RAW without facts or another photo that has some.
  void open(bool isRaw, std::optional<bridge::RawWhiteBalanceMetaM> facts) {
    const QString path = isRaw ? QStringLiteral("/photos/a.dng") : QStringLiteral("/photos/a.jpg");
    bridge::PhotoMeta meta = engine->open(path).result().value();
    meta.isRaw = isRaw;
    meta.rawWhiteBalance = facts;
    session.beginOpen(path);
    session.loadPhoto(meta, path, {});
  }

  // Must stay above the session, which is initialised from it.
  std::shared_ptr<bridge::MockEngine> engine = std::make_shared<bridge::MockEngine>();
  session::EditSession session{engine, {}};
};

TEST_F(WhiteBalanceControlsTest, RawPhotoGetsTheWellAndKelvinSlidersWithItsDetents) {
  // The detents are those of 3200, 5500 and 6500 that lie within the photo's limits; between 4000
  // and 6000 only 5500 is left.
  const std::pair<bridge::RawWhiteBalanceMetaM, QList<double>> cases[] = {
      {rawFacts(2000, 50000), {3200, 5500, 6500}},
      {rawFacts(4000, 6000), {5500}},
  };
  for (const auto &[facts, detents] : cases) {
    open(true, facts);
    // Built anew after each open, so this checks what the constructor sets up; following a photo
    // live has its own test below.
    WhiteBalanceControls controls(session);
    ASSERT_TRUE(controls.showsRawSet());
    ASSERT_TRUE(controls.modeWell());
    EXPECT_EQ(controls.temperatureSlider()->options().detents, detents);
    EXPECT_EQ(controls.temperatureSlider()->range(), (kit::ValueRange{facts.minKelvin, facts.maxKelvin}));
    EXPECT_EQ(controls.temperatureSlider()->options().format, kit::ParamFormat::kelvin());
    EXPECT_EQ(controls.tintSlider()->range(), (kit::ValueRange{-150, 150}));
    EXPECT_EQ(controls.temperatureSlider()->value(), 5200);
  }
}

// Limits that are the wrong way round or not a number cannot span a slider, so the fallback ranges
// are used instead.
TEST_F(WhiteBalanceControlsTest, CrossedOrBrokenFactsUseTheFallbackRanges) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const auto &facts : {rawFacts(6000, 4000), rawFacts(nan, 50000)}) {
    open(true, facts);
    WhiteBalanceControls controls(session);
    EXPECT_EQ(controls.temperatureSlider()->range(), (kit::ValueRange{2000, 50000}));
    EXPECT_EQ(controls.tintSlider()->range(), (kit::ValueRange{-150, 150}));
  }
}

// Goes through the three modes in turn: a click selects Auto, a written temperature makes it
// Custom, and the reset returns to As Shot.
TEST_F(WhiteBalanceControlsTest, WellAndSlidersEditTheRawBalance) {
  open(true, rawFacts());
  WhiteBalanceControls controls(session);
  // Sized and shown first, so that the segments have their places when the click is sent to them.
  controls.resize(240, controls.sizeHint().height());
  controls.show();
  const QList<QAbstractButton *> segments = controls.modeWell()->segments();
  ASSERT_EQ(segments.size(), 3);
  EXPECT_EQ(segments[0]->text(), "As Shot");
  QTest::mouseClick(segments[1], Qt::LeftButton);
  ASSERT_TRUE(session.rawWhiteBalance());
  EXPECT_EQ(session.rawWhiteBalance()->mode, RawWhiteBalanceMode::Auto);
  // The slider has moved from the As Shot 5200 to the Auto value.
  EXPECT_EQ(controls.temperatureSlider()->value(), 6100);
  // Moving Temp makes the balance custom and keeps the tint in force.
  session.rawWbBinding(session::EditSession::RawWbMember::Kelvin).write(4000);
  EXPECT_EQ(session.rawWhiteBalance()->mode, RawWhiteBalanceMode::Custom);
  // -5 is the tint of Auto, which was in force before the write; a fallback to As Shot would give
  // 10.
  EXPECT_EQ(session.rawWhiteBalance()->tint, -5);
  EXPECT_EQ(controls.temperatureSlider()->value(), 4000);
  // The reset changes the mode back and does not just put a number on the slider.
  controls.temperatureSlider()->options().onReset();
  EXPECT_EQ(session.rawWhiteBalance()->mode, RawWhiteBalanceMode::AsShot);
}

TEST_F(WhiteBalanceControlsTest, OtherPhotosGetRelativeSlidersOnTheRecipe) {
  // The RAW set needs both conditions, so each case drops one: a JPEG that has facts, and a RAW
  // that has none.
  for (const auto &[isRaw, facts] :
       {std::pair{false, std::optional(rawFacts())}, std::pair{true, std::optional<bridge::RawWhiteBalanceMetaM>()}}) {
    open(isRaw, facts);
    WhiteBalanceControls controls(session);
    EXPECT_FALSE(controls.showsRawSet());
    EXPECT_FALSE(controls.modeWell());
    EXPECT_EQ(controls.temperatureSlider()->label(), "Temp");
    EXPECT_EQ(controls.tintSlider()->label(), "Tint");
    EXPECT_EQ(controls.temperatureSlider()->range(), (kit::ValueRange{-1, 1}));
    EXPECT_EQ(controls.tintSlider()->options().format, kit::ParamFormat::grade("tint", -1, 1));
    // Written through the session and not the slider, to see that the slider follows the recipe.
    session.binding("temperature", 0).write(0.4);
    EXPECT_DOUBLE_EQ(controls.temperatureSlider()->value(), 0.4);
    controls.temperatureSlider()->options().onReset();
    EXPECT_EQ(session.doc().recipe.value("temperature"), 0);
  }
}

// One set of controls lives through the change from a JPEG to a RAW, so it has to swap its sliders
// itself. They are fetched again after the change and not kept from before.
TEST_F(WhiteBalanceControlsTest, TheSetFollowsThePhotoLive) {
  open(false, std::nullopt);
  WhiteBalanceControls controls(session);
  EXPECT_FALSE(controls.showsRawSet());
  open(true, rawFacts());
  EXPECT_TRUE(controls.showsRawSet());
  EXPECT_EQ(controls.temperatureSlider()->range(), (kit::ValueRange{2000, 50000}));
}

TEST_F(WhiteBalanceControlsTest, EyedropperArmsAndDisarmsThePick) {
  open(false, std::nullopt);
  WhiteBalanceControls controls(session);
  controls.resize(240, 200);
  controls.show();
  EXPECT_FALSE(controls.pickHint()->isVisibleTo(&controls));
  // Paints the button anew at each call and counts the pixels that have exactly the accent colour,
  // so blended edges do not count. This shows the armed state as drawn, not just as stored.
  const auto accentPixels = [&] {
    const QImage image = controls.eyedropper()->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y).rgb() == kit::Theme::accent().rgb()) ++count;
    return count;
  };
  EXPECT_EQ(accentPixels(), 0);
  QTest::mouseClick(controls.eyedropper(), Qt::LeftButton);
  EXPECT_EQ(session.viewport().arm(), CanvasArm::WbPick);
  EXPECT_TRUE(controls.pickHint()->isVisibleTo(&controls));
  EXPECT_EQ(controls.pickHint()->text(), QString::fromUtf8("Click a neutral point on the photo \u2014 Esc cancels."));
  EXPECT_GT(accentPixels(), 0);
  // The same button is a switch: a second click drops the pick and hides the hint.
  QTest::mouseClick(controls.eyedropper(), Qt::LeftButton);
  EXPECT_EQ(session.viewport().arm(), CanvasArm::None);
  EXPECT_FALSE(controls.pickHint()->isVisibleTo(&controls));
}

}  // namespace
}  // namespace vornel::develop
