/*
 * Checks the text, colours and yes-or-no answers that the readout functions give for literal
 * input, comparing whole strings so that padding, signs and separators count too. Two tests touch
 * state shared by the whole process: the white balance test sets the default locale and leaves it
 * set, and the latency switch test sets an environment variable, which it removes again.
 */
#include "develop/readout_texts.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <cmath>
#include <limits>

namespace vornel::develop {
namespace {

TEST(ReadoutTextsTest, LoupeRowsRoundHalvesAwayAndAlignInThreePlaces) {
  // 0.5 times 255 is 127.5, which must round up to 128. The leading spaces belong to the expected
  // text, as they keep the figures aligned.
  const auto rows = loupeRows({1.0, 0.5, 0.0});
  EXPECT_EQ(rows[0], (LoupeRow{"R", "255", "100%"}));
  EXPECT_EQ(rows[1], (LoupeRow{"G", "128", " 50%"}));
  EXPECT_EQ(rows[2], (LoupeRow{"B", "  0", "  0%"}));
}

TEST(ReadoutTextsTest, LoupeRowsShowOddValuesWithoutStopping) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    QList<double> rgb;
    LoupeRow red;
    // Out-of-range values are scaled, not clamped: -0.1 gives -25.5, which rounds away from zero
    // to -26. Values that are not finite show a padded dash, a missing channel counts as 0, and
    // huge values stop at 1e15 in either direction.
    LoupeRow blue;
  } cases[] = {
      {{1.2, 0, -0.1}, {"R", "306", "120%"}, {"B", "-26", "-10%"}},
      {{nan, 0, inf}, {"R", "  \u2014", "  \u2014"}, {"B", "  \u2014", "  \u2014"}},
      {{0.3}, {"R", " 77", " 30%"}, {"B", "  0", "  0%"}},
      {{1e300, 0, -1e300},
       {"R", "1000000000000000", "1000000000000000%"},
       {"B", "-1000000000000000", "-1000000000000000%"}},
  };
  for (const auto &c : cases) {
    const auto rows = loupeRows(c.rgb);
    EXPECT_EQ(rows[0], c.red);
    EXPECT_EQ(rows[2], c.blue);
  }
  // Unlike the rows, the swatch clamps to 0 to 1, and NaN becomes 0.
  EXPECT_EQ(swatchColor({nan, 2, -1}), QColor::fromRgbF(0, 1, 0));
}

TEST(ReadoutTextsTest, WhiteBalancePreviewLineFollowsThePhotoKind) {
  // The comma in "5,400" comes from the locale, so the result must not depend on the machine's
  // settings.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  bridge::WbData raw;
  raw.kelvin = 5400.4;
  raw.tint = -3.5;
  EXPECT_EQ(wbPreviewText(raw, true), QString::fromUtf8("5,400 K · Tint -4"));
  bridge::WbData jpeg;
  jpeg.temperature = 0.25;
  jpeg.tint = -0.1;
  // Without RAW the values are shown times 100, so 0.25 reads +25; positive figures carry a plus
  // and zero has no sign.
  EXPECT_EQ(wbPreviewText(jpeg, false), QString::fromUtf8("Temp +25 · Tint \u221210"));
  // A kelvin value on a photo that is not RAW is not shown.
  jpeg.kelvin = 6000;
  EXPECT_EQ(wbPreviewText(jpeg, false), QString::fromUtf8("Temp +25 · Tint \u221210"));
  jpeg.temperature = 0;
  EXPECT_EQ(wbPreviewText(jpeg, false), QString::fromUtf8("Temp 0 · Tint \u221210"));
}

TEST(ReadoutTextsTest, LatencyFigureAndItsColourRule) {
  EXPECT_EQ(latencyText(16.0), "16.0 ms");
  EXPECT_TRUE(latencyIsFast(16.0));
  EXPECT_EQ(latencyText(16.05), "16.1 ms");
  // The unrounded value decides: 16.0 still counts as fast, 16.05 does not, and neither does NaN.
  EXPECT_FALSE(latencyIsFast(16.05));
  EXPECT_FALSE(latencyIsFast(std::numeric_limits<double>::quiet_NaN()));
}

TEST(ReadoutTextsTest, LatencyDisplayIsOnOnlyForExactlyOne) {
  const std::pair<std::optional<QByteArray>, bool> cases[] = {
      {QByteArray("1"), true},   {QByteArray("true"), false}, {QByteArray("01"), false},
      {QByteArray("1 "), false}, {QByteArray(""), false},     {std::nullopt, false},
  };
  for (const auto &[value, on] : cases) EXPECT_EQ(latencyHudEnabled(value), on) << value.value_or("(unset)").data();
  qputenv("VORNEL_LATENCY_HUD", "1");
  EXPECT_TRUE(latencyHudEnabledInEnvironment());
  // Changing the variable between calls changes the answer, so a result cached from the first call
  // would fail here.
  qputenv("VORNEL_LATENCY_HUD", "01");
  EXPECT_FALSE(latencyHudEnabledInEnvironment());
  qunsetenv("VORNEL_LATENCY_HUD");
  EXPECT_FALSE(latencyHudEnabledInEnvironment());
}

}  // namespace
}  // namespace vornel::develop
