/*
 * Pins down the text and number arithmetic behind sliders. Formats turn a value into display text
 * and parse typed text back, with an empty optional for what is not a number. The slider functions
 * map values to fractions of the track, step them, snap them to detents or a grid, and commit
 * typed text through the same formats. The shared state here is the default locale, which one test
 * changes and puts back.
 */
#include "kit/param_format.h"
#include "kit/slider_math.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>

namespace vornel::kit {
namespace {

// The minus sign U+2212, which the formats write in place of the ASCII hyphen; "-INF" further down
// shows that parsing takes the hyphen too.
const QString minus(QChar(0x2212));

// A percentage takes its sign from the rounded number: -0.004 is -0.4 percent and reads "0"
// without a minus. 1.005 reads "1.00" because its nearest double lies just below 1.005.
TEST(ParamFormatTest, ValuesReadAsTheirFormatsText) {
  struct Case {
    ParamFormat format;
    double value;
    QString text;
  };
  // The exposure rows show log2(1 + value): 1 gives log2(2) = 1.0, -0.5 gives log2(0.5) = -1.0,
  // and -1 gives log2(0), which is minus infinity.
  const Case cases[] = {
      {ParamFormat::exposureEV(), 0, "0.0 EV"},
      {ParamFormat::exposureEV(), 1, "+1.0 EV"},
      {ParamFormat::exposureEV(), -0.5, minus + "1.0 EV"},
      {ParamFormat::exposureEV(), -1, minus + "∞ EV"},
      {ParamFormat::exposureEV(), -0.0001, minus + "0.0 EV"},  // the sign follows the EV itself
      {ParamFormat::grade("contrast", -1, 1), 0.25, "+25"},
      {ParamFormat::grade("contrast", -1, 1), -0.25, minus + "25"},
      {ParamFormat::grade("contrast", -1, 1), 0, "0"},
      {ParamFormat::grade("contrast", -1, 1), -0.004, "0"},
      {ParamFormat::grade("vignette", 0, 1), 0.25, "25"},
      {ParamFormat::grade("midHue", -30, 30), 12.4, "+12°"},
      {ParamFormat::grade("midHue", -30, 30), -12.5, minus + "13°"},
      {ParamFormat::grade("hslRedHue", -1, 1), 0.25, "+25"},  // a range ending at 1 is a percentage
      {ParamFormat::grade("hue", 0, 360), 12, "12°"},
      {ParamFormat::grade("monochrome", 0, 1), 0.995, "On"},
      {ParamFormat::grade("monochrome", 0, 1), 0.99, "99"},
      {ParamFormat::grade("grain", 0, 100), 12.34, "12.3"},
      {ParamFormat::signedValue(), 0, "+0.00"},
      {ParamFormat::decimal(), 1.005, "1.00"},
      {ParamFormat::degrees(), 12.5, "12.5°"},
      {ParamFormat::integer(), 92.4, "92"},
  };
  for (const Case &c : cases) EXPECT_EQ(c.format.string(c.value), c.text) << c.text.toStdString();
}

TEST(ParamFormatTest, TextsReadBackAndNonNumbersAreRefused) {
  struct Case {
    ParamFormat format;
    QString text;
    std::optional<double> value;
  };
  // Text is read in the format's own unit: "+25" percent becomes 0.25, and "+1.0 EV" goes back
  // through 2^1 - 1 = 1. The unit may be left out, as "12.5" for degrees shows, but "5500K"
  // without its space and "2.5x" are refused.
  const Case cases[] = {
      {ParamFormat::exposureEV(), minus + "∞ EV", -1},
      {ParamFormat::exposureEV(), "-INF", -1},
      {ParamFormat::exposureEV(), "+1.0 EV", 1},
      {ParamFormat::grade("contrast", -1, 1), "+25", 0.25},
      {ParamFormat::grade("contrast", -1, 1), minus + "25", -0.25},
      {ParamFormat::grade("midHue", -30, 30), minus + "12°", -12},
      {ParamFormat::grade("monochrome", 0, 1), "on", 1},
      {ParamFormat::grade("monochrome", 0, 1), "ON", 1},
      {ParamFormat::grade("monochrome", 0, 1), "50", 0.5},
      {ParamFormat::degrees(), "12.5", 12.5},
      {ParamFormat::degrees(), "12.5°", 12.5},
      {ParamFormat::decimal(), "1,5", 15},  // a comma always groups
      {ParamFormat::decimal(), "1e2", 100},
      {ParamFormat::decimal(), " \t2.5\t", 2.5},
      {ParamFormat::kelvin(), "5500K", std::nullopt},
      {ParamFormat::signedValue(), "", std::nullopt},
      {ParamFormat::signedValue(), "   ", std::nullopt},
      {ParamFormat::signedValue(), "abc", std::nullopt},
      {ParamFormat::signedValue(), "nan", std::nullopt},
      {ParamFormat::signedValue(), "2.5x", std::nullopt},
  };
  for (const Case &c : cases) EXPECT_EQ(c.format.parse(c.text), c.value) << c.text.toStdString();
  EXPECT_EQ(ParamFormat::signedValue().parse(u"inf"), std::numeric_limits<double>::infinity());
}

TEST(ParamFormatTest, KelvinReadsBackInLocalesThatGroupOtherwise) {
  // A default-built QLocale takes the current default, which is process wide and so has to be put
  // back for the tests that follow.
  const QLocale saved;
  for (const char *name : {"en_US", "de_DE", "fr_FR"}) {
    QLocale::setDefault(QLocale(QString::fromLatin1(name)));
    const QString text = ParamFormat::kelvin().string(5500);
    EXPECT_TRUE(text.endsWith(" K")) << name;
    // Reading has to follow the grouping of the locale that wrote the text: "5.500" is 5500 in
    // German but 5.5 where the dot is the decimal point.
    EXPECT_EQ(ParamFormat::kelvin().parse(text), 5500.0) << name << " " << text.toStdString();
  }
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(ParamFormat::kelvin().string(5500), "5,500 K");
  QLocale::setDefault(saved);
}

// A mired is 1,000,000 / kelvin, so the range runs from 500 down to 20, a span of 480. 5000 K is
// 200 mired: (500 - 200) / 480 = 0.625. Halfway is 260 mired, and 1,000,000 / 260 = 3846.15 K.
TEST(SliderMathTest, MiredCurveIsLinearInMireds) {
  const SliderCurve curve = SliderCurve::mired(2000, 50000);
  const ValueRange range{2000, 50000};
  EXPECT_NEAR(SliderMath::frac(5000, range, curve), 0.625, 1e-12);
  EXPECT_NEAR(SliderMath::value(0.5, range, curve), 3846.15, 0.01);
  EXPECT_NEAR(SliderMath::value(0, range, curve), 2000, 1e-9);
  EXPECT_NEAR(SliderMath::value(1, range, curve), 50000, 1e-6);
  EXPECT_DOUBLE_EQ(SliderMath::frac(100000, range, curve), 1.0);  // the fraction is clamped
}

TEST(SliderMathTest, NudgesUseTheStepOrAHundredthOfTheRange) {
  struct Case {
    double value;
    int direction;
    Qt::KeyboardModifiers modifiers;
    double step;
    ValueRange range;
    double expected;
  };
  // Shift moves ten steps and Alt a tenth of one: with a step of 0.05, 0.5 goes to 1.0 or to
  // 0.505. 0.98 plus 0.5 is held at the range's end, and 0.52 + 0.05 = 0.57 lands on the nearest
  // grid value, 0.55.
  const Case cases[] = {
      {0.2, 1, {}, 0, {0, 0.5}, 0.21},
      {50, 1, {}, 0, {0, 100}, 51},
      {50, 1, Qt::ShiftModifier, 0, {0, 100}, 60},
      {0.5, 1, {}, 0.05, {-1, 1}, 0.55},
      {0.5, 1, Qt::ShiftModifier, 0.05, {-1, 1}, 1.0},
      {0.5, 1, Qt::AltModifier, 0.05, {-1, 1}, 0.505},                     // fine and off the grid
      {0.5, -1, Qt::ShiftModifier | Qt::AltModifier, 0.05, {-1, 1}, 0.0},  // Shift chooses the factor
      {0.98, 1, Qt::ShiftModifier, 0.05, {-1, 1}, 1.0},
      {0.52, 1, {}, 0.05, {-1, 1}, 0.55},  // back onto the grid
  };
  for (const Case &c : cases) {
    EXPECT_NEAR(SliderMath::nudged(c.value, c.direction, c.modifiers, c.step, c.range), c.expected, 1e-12)
        << c.value << " " << c.step;
  }
}

TEST(SliderMathTest, DetentsCommitsAndScrubs) {
  const double detents[] = {0, 0.02};
  const ValueRange range{-1, 1};
  // The first argument is a fraction of the track, not a value: in -1 to 1 the detents 0 and 0.02
  // sit at 0.5 and 0.51. The result is the detent's value, or empty when none is close, as at 0.6.
  EXPECT_EQ(SliderMath::nearestDetent(0.505, detents, range), 0.0);  // the earlier of two close ones wins
  EXPECT_EQ(SliderMath::nearestDetent(0.52, detents, range), 0.02);
  EXPECT_EQ(SliderMath::nearestDetent(0.6, detents, range), std::nullopt);

  const ParamFormat percent = ParamFormat::grade("contrast", -1, 1);
  // "+250" percent parses to 2.5 and is held at 1; unreadable text gives no value at all, so a
  // caller can tell it from a typed 0.
  EXPECT_EQ(SliderMath::commit(u"+250", percent, range, 0), 1.0);
  EXPECT_EQ(SliderMath::commit(u"inf", ParamFormat::decimal(), range, 0), 1.0);
  EXPECT_EQ(SliderMath::commit(u"abc", percent, range, 0), std::nullopt);
  EXPECT_NEAR(*SliderMath::commit(u"0.33", ParamFormat::decimal(), range, 0.05), 0.35, 1e-12);

  EXPECT_DOUBLE_EQ(SliderMath::scrubbed(0, 220, range, 0, false), 1.0);
  // With the last flag set, a distance of 220 moves 0.3, so 110 moves 0.15, which is nearer to
  // 0.25 than to 0.
  EXPECT_NEAR(SliderMath::scrubbed(0, 220, range, 0, true), 0.3, 1e-12);
  EXPECT_NEAR(SliderMath::scrubbed(0, 110, range, 0.25, true), 0.25, 1e-12);  // 0.15 onto the grid
}

TEST(SliderMathTest, AtDefaultWithinHalfAStepOrATinyToleranceWithout) {
  // Half of the step 0.01 is 0.005, which lies between the two offsets tried.
  EXPECT_TRUE(SliderMath::isAtDefault(0.004, 0, 0.01));
  EXPECT_FALSE(SliderMath::isAtDefault(0.006, 0, 0.01));
  EXPECT_TRUE(SliderMath::isAtDefault(0.00004, 0, 0));
  EXPECT_FALSE(SliderMath::isAtDefault(0.00006, 0, 0));
}

}  // namespace
}  // namespace vornel::kit
