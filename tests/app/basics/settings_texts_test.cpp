/*
 * Pins the texts shown for settings: size and quality readouts, the quality hint and the remaining
 * allowance.
 */
#include <gtest/gtest.h>

#include "basics/settings_texts.h"

namespace vornel::shell {
namespace {

TEST(SettingsTexts, ReadoutsAndLabels) {
  EXPECT_EQ(thumbnailSizeReadout(160), "160 px");
  // The size is cut to whole pixels, so 179.9 gives 179, whereas quality is rounded, so 91.5 gives
  // 92 and 91.49 gives 91.
  EXPECT_EQ(thumbnailSizeReadout(179.9), "179 px");
  EXPECT_EQ(qualityReadout(92), "92");
  EXPECT_EQ(qualityReadout(91.5), "92");
  EXPECT_EQ(qualityReadout(91.49), "91");
  // Zero stands for no limit on the long edge.
  EXPECT_EQ(longEdgeLabel(0), "Full resolution");
  EXPECT_EQ(longEdgeLabel(4096), "4096 px");
}

TEST(SettingsTexts, QualityHintForEveryFormatButJpeg) {
  EXPECT_EQ(qualityHint("jpeg"), std::nullopt);
  EXPECT_EQ(qualityHint("png"), QStringLiteral("Quality applies to JPEG only; PNG is lossless."));
  // Exact comparison: another spelling of JPEG is another format.
  EXPECT_EQ(qualityHint("JPEG"), QStringLiteral("Quality applies to JPEG only; JPEG is lossless."));
}

TEST(SettingsTexts, AllowanceText) {
  const struct {
    qint64 remaining, limit;
    bool notSetUp;
    QString text;
  } cases[] = {
      {-1, 0, false, "Available"},
      {-5, 10, false, "Available"},
      {4, 10, false, "4 of 10 left this month"},
      {4, 0, false, "4 of 5 left this month"},
      {0, 0, false, "0 of 5 left this month"},
      {3, -2, false, "3 of 5 left this month"},
      // No generations are promised that the service cannot make, whatever
      // an earlier server reported.
      {-1, 0, true, "Not set up on this computer"},
      {4, 10, true, "Not set up on this computer"},
  };
  // Not set up wins over both numbers. Otherwise a negative remainder reads as available, and a
  // limit of zero or less is replaced by 5, so 3 of -2 becomes 3 of 5.
  for (const auto &c : cases)
    EXPECT_EQ(allowanceText(c.remaining, c.limit, c.notSetUp), c.text) << c.remaining << " " << c.limit;
}

}  // namespace
}  // namespace vornel::shell
