/*
 * Checks the pure functions behind the inspector's placement and width and the toolbar's zoom
 * slider: stored text to presentation, widths to their limits, zoom to slider position and back.
 */
#include "develop/inspector_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vornel::develop {
namespace {

TEST(InspectorGeometryTest, PresentationResolvesOnlyExactFloating) {
  EXPECT_EQ(resolveInspectorPresentation(std::nullopt), InspectorPresentation::Docked);
  for (const char *text : {"", "docked", "Floating", "FLOATING"})
    EXPECT_EQ(resolveInspectorPresentation(QString::fromLatin1(text)), InspectorPresentation::Docked) << text;
  EXPECT_EQ(resolveInspectorPresentation(QStringLiteral("floating")), InspectorPresentation::Floating);
  EXPECT_EQ(inspectorPresentationFromText(QStringLiteral("side")), std::nullopt);
}

TEST(InspectorGeometryTest, Widths) {
  struct Case {
    double in, out;
  };
  for (const Case c : {Case{100, 196}, {300, 300}, {500, 420}})
    EXPECT_EQ(InspectorGeometry::clampedWidth(c.in), c.out) << c.in;
  // The values 195.8 and 419.6, just beside the limits 196 and 420, become 208, as 264.3 does;
  // 263.5 is kept and 150 is clamped.
  for (const Case c : {Case{264.3, 208}, {263.5, 263.5}, {195.8, 208}, {419.6, 208}, {150, 196}, {300, 300}})
    EXPECT_EQ(InspectorGeometry::migratedStoredWidth(c.in), c.out) << c.in;
  // Travel to the left widens: 208 - (-50) = 258.
  EXPECT_EQ(InspectorGeometry::draggedWidth(208, -50), 258);
  EXPECT_EQ(InspectorGeometry::draggedWidth(500, 0), 420);
  EXPECT_EQ(InspectorGeometry::draggedWidth(208, 100), 196);
}

TEST(InspectorGeometryTest, ZoomSliderMapping) {
  using namespace ToolbarZoomMapping;
  EXPECT_EQ(normalized(0, 0.25), 0);
  EXPECT_DOUBLE_EQ(normalized(1, 0.25), 0.08);
  EXPECT_DOUBLE_EQ(normalized(32, 0.25), 1);
  EXPECT_DOUBLE_EQ(normalized(0.5, 0.25), 0.08);
  // With a fit this large the range above 0.08 collapses, so even zoom 100 stays there.
  for (double zoom : {0.5, 1.0, 3.0, 100.0})
    for (double fit : {8.0, 12.0}) EXPECT_DOUBLE_EQ(normalized(zoom, fit), 0.08) << zoom << " " << fit;

  EXPECT_EQ(scale(0.05, 0.25), 0);
  EXPECT_DOUBLE_EQ(scale(1, 0.25), 32);
  // Position 0.54 is halfway from 0.08 to 1, and the scale is logarithmic: 32 to the power 0.5,
  // about 5.66.
  EXPECT_NEAR(scale(0.54, 0.25), std::sqrt(32.0), 1e-12);
  for (double zoom : {1.0, 2.0, 7.5, 32.0}) EXPECT_NEAR(scale(normalized(zoom, 0.25), 0.25), zoom, 1e-9);
}

}  // namespace
}  // namespace vornel::develop
