// What the Masks and Heal panels' chips and titles say.

#include "develop/tool_chips.h"

#include <gtest/gtest.h>

namespace vornel::develop {
namespace {

// Checks the chip lists built from a document's masks and spots, then the editor title and the
// stroke counts. A document's selection index counts from zero while the labels count from one,
// and the expected values pin that offset. This helper sets a mask's kind and inverted flag and
// leaves its other fields at their defaults.
bridge::LocalMaskM maskOf(const char *kind, bool inverted = false) {
  bridge::LocalMaskM mask;
  mask.kind = QString::fromUtf8(kind);
  mask.inverted = inverted;
  return mask;
}

TEST(ToolChipsTest, MaskChipsNumberTitleAndMarkTheSelectedOne) {
  bridge::EditDoc doc;
  // Gradient and soft EDGE get the same circle.dashed symbol as radial, and titles are recased
  // word by word, so soft EDGE reads Soft Edge.
  doc.masks = {maskOf("radial"), maskOf("linear", true), maskOf("brush"), maskOf("gradient"), maskOf("soft EDGE")};
  doc.selectedMaskIndex = 2;
  const QList<ToolChipM> expected{
      {QStringLiteral("1 \u00b7 Radial"), QStringLiteral("circle.dashed"), false, QStringLiteral("Delete Mask 1")},
      {QStringLiteral("2 \u00b7 Linear (inv)"), QStringLiteral("line.diagonal"), false,
       QStringLiteral("Delete Mask 2")},
      {QStringLiteral("3 \u00b7 Brush"), QStringLiteral("paintbrush.pointed"), true, QStringLiteral("Delete Mask 3")},
      {QStringLiteral("4 \u00b7 Gradient"), QStringLiteral("circle.dashed"), false, QStringLiteral("Delete Mask 4")},
      {QStringLiteral("5 \u00b7 Soft Edge"), QStringLiteral("circle.dashed"), false, QStringLiteral("Delete Mask 5")},
  };
  EXPECT_EQ(maskChips(doc), expected);

  // Five masks occupy indexes 0 to 4, so 5 is the first one out of range.
  doc.selectedMaskIndex = 5;  // stale: nothing is selected
  for (const ToolChipM &chip : maskChips(doc)) EXPECT_FALSE(chip.selected);
  EXPECT_EQ(maskEditorTitle(2, QStringLiteral("linear")), "Mask 3 \u00b7 Linear");
}

TEST(ToolChipsTest, SpotChipsAndStrokeCounts) {
  bridge::EditDoc doc;
  doc.spots = {bridge::SpotHealM{}, bridge::SpotHealM{}};
  doc.selectedSpotIndex = 0;
  const QList<ToolChipM> chips = spotChips(doc);
  // Stops the test before chips[1] is read from a shorter list.
  ASSERT_EQ(chips.size(), 2);
  EXPECT_EQ(chips[1],
            (ToolChipM{QStringLiteral("Spot 2"), QStringLiteral("bandage"), false, QStringLiteral("Delete Spot 2")}));
  EXPECT_TRUE(chips[0].selected);

  EXPECT_EQ(strokeCountText(0), "0 strokes");
  EXPECT_EQ(strokeCountText(1), "1 stroke");
  EXPECT_EQ(strokeCountText(12), "12 strokes");
}

}  // namespace
}  // namespace vornel::develop
