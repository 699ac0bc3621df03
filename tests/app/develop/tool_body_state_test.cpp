// What the Creative LUT body, the crop panel and the Optics body show for a
// document, without widgets.

#include "develop/lens_status.h"
#include "develop/tool_body_state.h"

#include <gtest/gtest.h>

namespace vornel::develop {
namespace {

// Compares whole state values with literals, so a change to a wording, a flag or the order of
// lines fails here. Each test builds its own document, crop or lens metadata, hands it to a free
// function and checks what comes back; nothing carries over between tests. The lens cases run from
// a table in which several inputs share one expected block.
TEST(ToolBodyStateTest, LutBodyFollowsWhetherALutIsLoaded) {
  bridge::EditDoc doc;
  EXPECT_EQ(lutBodyState(doc), (LutBodyState{"Load .cube\u2026", false, "No LUT loaded", false}));
  doc.lut = bridge::CreativeLutM{.size = 2, .data = QByteArray(32, '\0'), .amount = 0.5};
  doc.lutName = QStringLiteral("Film Look.cube");
  EXPECT_EQ(lutBodyState(doc), (LutBodyState{"Replace\u2026", true, "Film Look.cube", true}));
}

TEST(ToolBodyStateTest, AspectTableAndCropReset) {
  QStringList titles;
  for (const CropAspect &aspect : cropAspects()) titles.append(aspect.title);
  EXPECT_EQ(titles, QStringList({"Free", "1:1", "4:5", "5:4", "3:2", "2:3", "16:9"}));
  // Free comes first and holds no ratio, so the optional has to be tested before it is read; the
  // last entry holds 16 / 9, about 1.778.
  EXPECT_FALSE(cropAspects().front().ratio);
  EXPECT_DOUBLE_EQ(*cropAspects().back().ratio, 16.0 / 9.0);
  EXPECT_FALSE(cropResetEnabled({}));
  // One field off its default is enough: a quarter turn alone, or a width of 0.5 alone.
  EXPECT_TRUE(cropResetEnabled({.rotateQuarters = 1}));
  EXPECT_TRUE(cropResetEnabled({.w = 0.5}));
}

TEST(LensStatusTest, EachMatchOutcomeHasItsHeadlineAndLines) {
  struct Case {
    const char *name;
    std::optional<bridge::LensCorrectionMetaM> meta;
    LensStatusBlock expected;
  };
  const QString noGuess = QStringLiteral("Vornel won't guess \u2014 a wrong profile bends the frame the wrong way.");
  const LensStatusBlock noProfile{"No profile for this lens.",
                                  {"Vornel has no calibration for this camera and lens combination."}};
  // Of six candidates the first four become bullets and the closing line follows; E and F drop out
  // without a count. An unknown status and absent metadata both come out as the no-profile block.
  const Case cases[] = {
      {"six candidates show four",
       bridge::LensCorrectionMetaM{.status = "ambiguous", .candidates = QList<QString>{"A", "B", "C", "D", "E", "F"}},
       {"More than one lens fits this photo.", {"\u2022 A", "\u2022 B", "\u2022 C", "\u2022 D", noGuess}}},
      {"no candidates",
       bridge::LensCorrectionMetaM{.status = "ambiguous"},
       {"More than one lens fits this photo.", {noGuess}}},
      {"no metadata",
       bridge::LensCorrectionMetaM{.status = "noMetadata"},
       {"This file records no lens.", {"Without a camera and focal length there is nothing to match against."}}},
      {"failed", bridge::LensCorrectionMetaM{.status = "failed"}, {"This lens's calibration can't be used.", {}}},
      {"no profile", bridge::LensCorrectionMetaM{.status = "noProfile"}, noProfile},
      {"unknown status", bridge::LensCorrectionMetaM{.status = "later"}, noProfile},
      {"no status at all", std::nullopt, noProfile},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lensStatusBlock(c.meta), c.expected);
  }
  EXPECT_EQ(lensSourceLine(QStringLiteral("dngOpcode")), "From the file's own embedded profile.");
  // A database source and no source at all share the general line.
  for (const std::optional<QString> &other : {std::optional<QString>{"database"}, std::optional<QString>{}})
    EXPECT_EQ(lensSourceLine(other), "Corrects geometric distortion. Straight lines come out straight.");
}

}  // namespace
}  // namespace vornel::develop
