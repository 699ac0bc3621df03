/*
 * Checks the toolbar's wording against tables of inputs: the export help, made by
 * exportTargetSummary() and exportHelpText() together, the zoom text and the switcher's fixed
 * help.
 */
#include "workspace/toolbar_texts.h"

#include <gtest/gtest.h>

namespace vornel::workspace {
namespace {

TEST(ToolbarTexts, ExportTargetAndHelpFollowModuleOpenPhotoAndSelection) {
  struct Case {
    bool inDevelop;
    bool photoOpen;
    int selected;
    const char *help;
  };
  // In Develop the open photo wins over one selected photo, but three selected photos win over it.
  // Outside Develop an open photo counts for nothing.
  const Case cases[] = {
      {false, false, 0, "Select a photo to export"}, {false, true, 0, "Select a photo to export"},
      {false, false, 1, "Export selected photo"},    {false, false, 3, "Export 3 selected photos"},
      {true, true, 0, "Export open photo"},          {true, true, 1, "Export open photo"},
      {true, true, 3, "Export 3 selected photos"},   {true, false, 1, "Export selected photo"},
      {true, false, 0, "Select a photo to export"},
  };
  for (const Case &c : cases) {
    const auto target = exportTargetSummary(c.inDevelop, c.photoOpen, c.selected);
    EXPECT_EQ(exportHelpText(target), QString::fromUtf8(c.help))
        << c.inDevelop << " " << c.photoOpen << " " << c.selected;
  }
}

TEST(ToolbarTexts, ZoomTextIsFitOrTheRoundedActualPercentage) {
  struct Case {
    double zoomScale;
    double actualScale;
    const char *text;
  };
  // A zoom scale of 0 or less gives "Fit". Above 0 only the actual scale sets the number: 0.125 is
  // 12.5, rounded up to 13, and 0.005 is 0.5, rounded up to 1.
  const Case cases[] = {
      {0, 0.25, "Fit"},         {-1, 0.25, "Fit"},       {4, 1.0, "100 percent"},
      {1, 0.125, "13 percent"}, {2, 0.005, "1 percent"}, {32, 8.0, "800 percent"},
  };
  for (const Case &c : cases) EXPECT_EQ(zoomText(c.zoomScale, c.actualScale), QString::fromUtf8(c.text));
}

TEST(ToolbarTexts, SwitcherHelpNamesBothKeys) {
  EXPECT_EQ(moduleSwitcherHelp, QStringLiteral("Switch workspace \u2014 Library (G) \u00b7 Develop (D)"));
}

}  // namespace
}  // namespace vornel::workspace
