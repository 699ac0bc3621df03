/*
 * Checks the glyph list that rollingGlyphs builds from an old text, a new text and a progress. One
 * helper flattens the list into strings, so that order, place, direction, drop and opacity are
 * compared at once; the other rebuilds the text from glyphs that must all be at rest. Together
 * they cover the roll under way and both of its ends.
 */
#include "develop/rolling_text.h"

#include <gtest/gtest.h>

namespace vornel::develop {
namespace {

// The glyphs as "c@column:in|out drop opacity", for compact expectations.
QStringList described(const QList<RollingGlyph> &glyphs) {
  QStringList texts;
  for (const RollingGlyph &g : glyphs)
    texts.append(QStringLiteral("%1@%2:%3 %4 %5")
                     .arg(g.character)
                     .arg(g.column)
                     .arg(g.incoming ? "in" : "out")
                     .arg(g.drop)
                     .arg(g.opacity));
  return texts;
}

// What a resting readout shows: the text, every glyph in place.
QString resting(const QList<RollingGlyph> &glyphs) {
  QString text;
  // The expectations do not stop the loop, so a glyph out of place is reported and the text is
  // still returned for comparison. Characters are joined in list order; the column is not checked.
  for (const RollingGlyph &g : glyphs) {
    EXPECT_TRUE(g.incoming);
    EXPECT_EQ(g.drop, 0);
    EXPECT_EQ(g.opacity, 1);
    text += g.character;
  }
  return text;
}

TEST(RollingTextTest, OnlyChangedPlacesRollUpAndTheEndsRestOnEitherText) {
  struct Case {
    const char *name;
    QString from;
    QString to;
    double progress;
    QStringList glyphs;
  };
  // At progress p an outgoing glyph has drop -p and opacity 1 - p, an incoming one drop 1 - p and
  // opacity p: at 0.25 that is -0.25 and 0.75 against 0.75 and 0.25. Outgoing glyphs come first in
  // the list. At 0 the incoming "6" is left out altogether, while unchanged places count as
  // incoming and at rest.
  const Case cases[] = {
      {"half way, one digit changed",
       "S 25",
       "S 26",
       0.5,
       {"5@3:out -0.5 0.5", "S@0:in 0 1", " @1:in 0 1", "2@2:in 0 1", "6@3:in 0.5 0.5"}},
      {"before the roll the old digit rests",
       "S 25",
       "S 26",
       0,
       {"5@3:out 0 1", "S@0:in 0 1", " @1:in 0 1", "2@2:in 0 1"}},
      {"lengths differ: everything rolls",
       "L +9",
       "L +10",
       0.25,
       {"L@0:out -0.25 0.75", " @1:out -0.25 0.75", "+@2:out -0.25 0.75", "9@3:out -0.25 0.75", "L@0:in 0.75 0.25",
        " @1:in 0.75 0.25", "+@2:in 0.75 0.25", "1@3:in 0.75 0.25", "0@4:in 0.75 0.25"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(described(rollingGlyphs(c.from, c.to, c.progress)), c.glyphs);
  }
}

TEST(RollingTextTest, TheEndShowsExactlyTheNewTextWhateverTheProgressSays) {
  // Progress past 1, infinity and NaN must all count as finished, so that a bad value cannot leave
  // the readout half rolled.
  for (const double progress : {1.0, 1.5, std::numeric_limits<double>::infinity(), std::nan("")}) {
    EXPECT_EQ(resting(rollingGlyphs("S 0  L +0", "210°  S 25  L -10", progress)), "210°  S 25  L -10") << progress;
  }
  // Equal texts rest even in mid-roll.
  EXPECT_EQ(resting(rollingGlyphs("S 0  L +0", "S 0  L +0", 0.3)), "S 0  L +0") << "no change, nothing rolls";
  EXPECT_TRUE(rollingGlyphs("—", "", 1).isEmpty());
}

}  // namespace
}  // namespace vornel::develop
