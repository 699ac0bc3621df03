/*
 * Pins the wording and arithmetic of the export sheet's texts by calling plain functions with
 * options and counts and comparing whole strings. No engine, controller or event loop takes part.
 * The cases centre on limits: edges of zero or below, a missing size, one photo against many, and
 * a long edge that the picker does not list.
 */
#include "export/controller/export_sheet_texts.h"

#include <gtest/gtest.h>

namespace vornel::exporting {
namespace {

namespace texts = ExportSheetTexts;

// The other options keep their defaults, which the expected texts show as sRGB and a .jpg name
// ending in _graded.
ExportOptionsM withEdge(qint64 longEdge) {
  ExportOptionsM options;
  options.longEdge = longEdge;
  return options;
}

TEST(ExportSheetTexts, SingleDetailsNeverGrowThePhoto) {
  struct Case {
    qint64 width, height, longEdge;
    const char *expected;
  };
  // The edge limits the longer side and the other is rounded to the nearest pixel: 4000 * 2048 /
  // 6000 = 1365.3 gives 1365, and 4000 * 1024 / 6000 = 682.7 gives 683. A width of 0 leaves out
  // the size altogether.
  const Case cases[] = {
      {6000, 4000, 2048, "2048 × 1365 px · sRGB"},
      {6000, 4000, 0, "6000 × 4000 px · sRGB"},
      {6000, 4000, 8000, "6000 × 4000 px · sRGB"},
      {4000, 6000, 1024, "683 × 1024 px · sRGB"},
      {0, 4000, 1024, "sRGB"},
      // A negative edge exports at full size, so it reads so.
      {6000, 4000, -5, "6000 × 4000 px · sRGB"},
  };
  for (const Case &c : cases) EXPECT_EQ(texts::singleDetails(c.width, c.height, withEdge(c.longEdge)), c.expected);
}

TEST(ExportSheetTexts, BatchTexts) {
  ExportOptionsM p3 = withEdge(2048);
  p3.colorSpace = ExportColorSpace::DisplayP3;
  EXPECT_EQ(texts::batchDetails(12, p3), "12 photos · 2048 px long edge · Display P3");
  EXPECT_EQ(texts::batchDetails(1, {}), "1 photo · full resolution · sRGB");
  EXPECT_EQ(texts::batchDetails(3, withEdge(-5)), "3 photos · full resolution · sRGB");
  EXPECT_EQ(texts::countOf(1, 12), "1 of 12");
  EXPECT_EQ(texts::title(0), "Export");
  EXPECT_EQ(texts::title(1), "Export 1 Photo");
  EXPECT_EQ(texts::title(12), "Export 12 Photos");
  EXPECT_EQ(texts::exportButtonLabel(0), "Export…");
  EXPECT_EQ(texts::exportButtonLabel(12), "Export 12 Photos…");
  EXPECT_EQ(texts::closeHelp(true), "Close — the export keeps running in the background");

  ExportOptionsM png;
  png.format = "png";
  // The named photo is one of the count, so 12 photos read as one name and 11 more.
  EXPECT_EQ(texts::resolvedOutputName(QString("IMG_0001.CR3"), 12, {}), "IMG_0001_graded.jpg + 11 more");
  EXPECT_EQ(texts::resolvedOutputName(QString("IMG_0001.CR3"), 12, png), "IMG_0001_graded.png + 11 more");
  EXPECT_EQ(texts::resolvedOutputName(QString("IMG_0001.CR3"), 1, {}), "IMG_0001_graded.jpg");
  EXPECT_EQ(texts::resolvedOutputName(std::nullopt, 0, {}), "export_graded.jpg");
  ExportOptionsM bare;
  bare.suffix = "";
  EXPECT_EQ(texts::namingLine(bare), "Files export as name.jpg");
}

TEST(ExportSheetTexts, TheEdgePickerKeepsATypedEdge) {
  struct Case {
    qint64 current;
    qint64 row;
    qint64 expected;
  };
  // Row -1 stands for a typed edge. Picking it from the listed 2048 starts at 3000, while 1500 is
  // already a typed edge and stays. Other rows are taken as the edge itself, with 0 for full size.
  const Case cases[] = {{2048, -1, 3000}, {1500, -1, 1500}, {1500, 0, 0}, {0, 1024, 1024}};
  for (const Case &c : cases) EXPECT_EQ(texts::longEdgeAfterPicking(c.current, c.row), c.expected);
  EXPECT_EQ(texts::edgePickerValue(2048), 2048);
  EXPECT_EQ(texts::edgePickerValue(1500), -1);
  EXPECT_EQ(texts::edgePickerValue(0), 0);
}

}  // namespace
}  // namespace vornel::exporting
