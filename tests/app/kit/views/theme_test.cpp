/*
 * Pins down the values the theme hands to the views: colours parsed from text, shared colour
 * tokens, gradient tracks chosen by parameter name, opacities, spring curves, fonts and canvas
 * surrounds. Most checks compare a token with another token or with a literal. Motion also depends
 * on the accessibility switches in the settings store, which the tests share, so each test starts
 * by setting them all off.
 */
#include "kit/views/canvas_surround.h"
#include "kit/views/motion.h"
#include "kit/views/theme.h"
#include "widget_test_env.h"

#include <QFontDatabase>

#include <gtest/gtest.h>

#include <algorithm>

namespace vornel::kit {
namespace {

class ThemeTest : public ::testing::Test {
 protected:
  // Besides making the application, this switches reduced motion off again, so a test that turned
  // it on does not empty the springs of the next.
  void SetUp() override { test::ensureWidgetApplication(); }
};

TEST_F(ThemeTest, HexTextsGiveOneColourAndBadTextsGreyOrWhatWasRead) {
  const QColor blue(0x3b, 0x82, 0xf6);
  const QColor grey = QColor::fromRgbF(0.3f, 0.3f, 0.3f);
  // Hashes at either end are dropped and letter case does not matter. What is left must have six
  // characters, or the grey comes back: "3b82f6ff" has eight. Six characters that are not all hex
  // digits keep what was scanned up to the bad one: nothing for "zzzzzz", hence black, and
  // 0x0003b8 for "3b8zzz", hence red 0, green 3, blue 0xb8.
  const std::pair<QString, QColor> cases[] = {
      {"3b82f6", blue},
      {"#3b82f6", blue},
      {"##3b82f6#", blue},
      {"3B82F6", blue},
      {"abc", grey},
      {"", grey},
      {"3b82f6ff", grey},
      {"zzzzzz", Qt::black},
      {"3b8zzz", QColor(0, 0x03, 0xb8)},  // the scanner's partial read, 0x3b8
  };
  for (const auto &[text, expected] : cases) {
    // rgba() compares 8-bit channels, so the grey made from floats is not held to the finer
    // precision QColor stores.
    EXPECT_EQ(hexColor(text).rgba(), expected.rgba()) << text.toStdString();
  }
}

TEST_F(ThemeTest, AliasTokensHoldTheirTargetsValues) {
  EXPECT_EQ(Theme::canvas(), Theme::stage());
  EXPECT_EQ(Theme::statusBar(), Theme::surfaceSunken());
  EXPECT_EQ(Theme::leftRail(), Theme::surfaceSunken());
  EXPECT_EQ(Theme::panel(), Theme::surface());
  EXPECT_EQ(Theme::railActiveFill(), Theme::surfaceActive());
  EXPECT_EQ(Theme::trackBlue(), Theme::accent());
  EXPECT_EQ(Theme::histB(), Theme::accentHi());
  // QColor keeps alpha in 16 bits, so 0.15 comes back off by a rounding step of about 1e-5.
  EXPECT_NEAR(Theme::accentSoft().alphaF(), 0.15, 1e-4);
  EXPECT_EQ(&Theme::accent(), &Theme::accent());  // made once
}

// Drops the stop positions and turns a missing track into an empty list, so {} in the table below
// means a parameter without a track.
std::vector<QColor> colours(const std::optional<QGradientStops> &stops) {
  std::vector<QColor> list;
  if (stops) {
    for (const QGradientStop &stop : *stops) list.push_back(stop.second);
  }
  return list;
}

TEST_F(ThemeTest, SemanticTracksFollowTheParameterName) {
  // Red stands at both ends because hue runs in a circle.
  const std::vector<QColor> spectrum{Theme::trackRed(),    Theme::trackOrange(),  Theme::trackYellow(),
                                     Theme::trackGreen(),  Theme::trackAqua(),    Theme::trackBlue(),
                                     Theme::trackPurple(), Theme::trackMagenta(), Theme::trackRed()};
  // Names match by exact case. An hsl hue of one colour runs between that colour's neighbours,
  // while calRedHue gets the whole spectrum although it names a colour too. Saturation runs from
  // grey to the colour, luminance from black through it to white. A Sat or Lum name without a
  // known colour has no track.
  const std::pair<QString, std::vector<QColor>> cases[] = {
      {"temperature", {Theme::trackCool(), Theme::trackWarm()}},
      {"Temperature", {}},
      {"tint", {Theme::trackGreen(), Theme::trackMagenta()}},
      {"hslRedHue", {Theme::trackMagenta(), Theme::trackRed(), Theme::trackOrange()}},
      {"hslMagentaHue", {Theme::trackPurple(), Theme::trackMagenta(), Theme::trackRed()}},
      {"hslHue", spectrum},
      {"calRedHue", spectrum},
      {"midHue", spectrum},
      {"calBlueSat", {Theme::trackGrey(), Theme::trackBlue()}},
      {"hslGreenLum", {Qt::black, Theme::trackGreen(), Qt::white}},
      {"highlights", {Theme::trackGrey(), Qt::white}},
      {"shadows", {Qt::black, Theme::trackGrey()}},
      {"highlightSat", {}},
      {"globalSat", {}},
      {"highlightLum", {}},
  };
  for (const auto &[name, expected] : cases) {
    EXPECT_EQ(colours(Theme::semanticTrack(name)), expected) << name.toStdString();
  }
  // The table compares colours only; here the three stops also prove evenly spaced.
  const auto stops = *Theme::semanticTrack(u"hslRedHue");
  EXPECT_DOUBLE_EQ(stops[1].first, 0.5);
  EXPECT_DOUBLE_EQ(stops[2].first, 1.0);
}

// At namespace scope because a Qt message handler is a plain function and cannot capture a local
// list.
QStringList warningsSeen;

void collectWarning(QtMsgType type, const QMessageLogContext &, const QString &message) {
  if (type == QtWarningMsg) warningsSeen.append(message);
}

// Hover fills and fades follow springs, which overshoot their target; the
// opacity they give a colour stops at 1 (and at 0) without a word from Qt.
TEST_F(ThemeTest, OpacitiesFromOvershootingSpringsStayWithinRange) {
  // Motion::surface() is empty under reduced motion, and the loop below dereferences it.
  ASSERT_TRUE(Motion::surface());
  double highest = 0;
  for (int step = 0; step <= 1000; ++step)
    highest = std::max(highest, Motion::surface()->easing.valueForProgress(step / 1000.0));
  // A spring that stayed at or below 1 would leave the clamping cases below with nothing to clamp.
  ASSERT_GT(highest, 1.0) << "the spring overshoots";

  warningsSeen.clear();
  const QtMessageHandler previous = qInstallMessageHandler(collectWarning);
  const std::pair<double, double> cases[] = {{highest, 1.0}, {0.5, 0.5}, {-0.01, 0.0}};
  for (const auto &[opacity, alpha] : cases)
    EXPECT_NEAR(withOpacity(Qt::white, opacity).alphaF(), alpha, 1e-4) << opacity;
  // Opacity scales the colour's own alpha rather than replacing it: 128/255, about 0.502, times a
  // factor held at 1 stays 0.502.
  EXPECT_NEAR(withOpacity(QColor(255, 0, 0, 128), highest).alphaF(), 128 / 255.0, 1e-6);
  // The earlier handler goes back before the final check, so later messages reach it again.
  qInstallMessageHandler(previous);
  EXPECT_TRUE(warningsSeen.isEmpty()) << warningsSeen.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ThemeTest, ReduceMotionRemovesEveryAnimationButKeepsSurfaceSeconds) {
  ASSERT_TRUE(Motion::press() && Motion::surface() && Motion::reveal() && Motion::celebrate());
  EXPECT_EQ(Motion::press()->durationMs, 120);
  EXPECT_EQ(Motion::celebrate()->durationMs, 1000);
  // The spring settles, ending exactly at its target.
  EXPECT_DOUBLE_EQ(Motion::surface()->easing.valueForProgress(1.0), 1.0);
  EXPECT_GT(Motion::surface()->easing.valueForProgress(0.5), 0.9);

  // The springs ask for the setting at each call: the same functions that gave a spring above give
  // none from here on.
  test::setAccessibility(true, false, false);
  EXPECT_FALSE(Motion::press());
  EXPECT_FALSE(Motion::surface());
  EXPECT_FALSE(Motion::reveal());
  EXPECT_FALSE(Motion::celebrate());
  EXPECT_DOUBLE_EQ(Motion::surfaceSeconds, 0.2);
}

TEST_F(ThemeTest, DisplayFaceFallsBackToAMediumSerifOfThePixelSize) {
  // The fallback is Medium (500) although 420 lies nearer to Normal (400), so the nearest-weight
  // choice below does not apply to it.
  const QFont fallback = displayFontOf(u"No Such Display Face", 20, 420);
  EXPECT_EQ(fallback.pixelSize(), 20);
  EXPECT_EQ(fallback.weight(), QFont::Medium);
  EXPECT_EQ(fallback.styleHint(), QFont::Serif);

  // Takes whichever family the machine lists first; value(0) is an empty string when there is
  // none.
  const QString present = QFontDatabase::families().value(0);
  ASSERT_FALSE(present.isEmpty());
  // 640 is 40 away from DemiBold (600) and 60 from Bold (700).
  const QFont found = displayFontOf(present, 20, 640);  // the nearest named weight
  EXPECT_EQ(found.family(), present);
  EXPECT_EQ(found.weight(), QFont::DemiBold);
  EXPECT_EQ(Theme::fraunces(20).pixelSize(), 20);
}

TEST_F(ThemeTest, FontTokensArePixelSizedWithTheirWeights) {
  EXPECT_EQ(Theme::caption().pixelSize(), 11);
  EXPECT_EQ(Theme::labelStrong().weight(), QFont::DemiBold);
  EXPECT_EQ(Theme::footnoteBold().weight(), QFont::Bold);
  EXPECT_EQ(Theme::micro().weight(), QFont::Medium);
  EXPECT_EQ(Theme::captionMono().families(), QFontDatabase::systemFont(QFontDatabase::FixedFont).families());
}

TEST_F(ThemeTest, CanvasSurroundParsesExactRawValues) {
  EXPECT_EQ(canvasSurroundFromRawValue(u"dim"), CanvasSurround::Dim);
  EXPECT_EQ(canvasSurroundFromRawValue(u"Dim"), std::nullopt);
  EXPECT_EQ(canvasSurroundFromRawValue(u""), std::nullopt);
  QStringList labels;
  // Each surround must survive the trip to its raw value and back, and the labels are gathered in
  // the order of the array.
  for (const CanvasSurround surround : allCanvasSurrounds) {
    labels.append(label(surround));
    EXPECT_EQ(canvasSurroundFromRawValue(rawValue(surround)), surround);
  }
  EXPECT_EQ(labels, QStringList({"Near Black", "Dim Grey (default)", "Mid Grey"}));
  EXPECT_EQ(color(CanvasSurround::Dim), Theme::stage());
}

}  // namespace
}  // namespace vornel::kit
