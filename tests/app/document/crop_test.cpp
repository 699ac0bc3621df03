// The crop record's whole pixels: the engine's own cut, read from the same
// table the engine's crop is tested with.

#include "document/crop.h"
#include "support/crop_window_cases.h"

#include <gtest/gtest.h>

namespace vornel::bridge {
namespace {

CropM storedCrop(const test::CropWindowCase &c) {
  return CropM{.x = c.x, .y = c.y, .w = c.w, .h = c.h, .rotateQuarters = c.quarters};
}

TEST(CropPixels, AStraightCropCutsTheWholePixelsTheEngineCuts) {
  for (const test::CropWindowCase &c : test::cropWindowCases) {
    SCOPED_TRACE(c.name);
    const QSize photo(int(c.photoWidth), int(c.photoHeight));
    const CropM crop = storedCrop(c);
    const QRect window(int(c.left), int(c.top), int(c.width), int(c.height));
    EXPECT_EQ(crop.pixelWindow(photo), window);
    EXPECT_EQ(crop.outputSize(photo), window.size());
    // Rendered, the crop's rectangle is that window, as fractions of the
    // turned photo, and keeps its turn.
    const QSize turned = c.quarters % 2 == 1 ? photo.transposed() : photo;
    const CropM rendered = crop.rendered(photo);
    EXPECT_DOUBLE_EQ(rendered.x * turned.width(), window.left());
    EXPECT_DOUBLE_EQ(rendered.y * turned.height(), window.top());
    EXPECT_DOUBLE_EQ(rendered.w * turned.width(), window.width());
    EXPECT_DOUBLE_EQ(rendered.h * turned.height(), window.height());
    EXPECT_EQ(rendered.rotateQuarters, c.quarters);
    EXPECT_EQ(rendered.pixelWindow(photo), window);
  }
}

TEST(CropPixels, AStraightenedOrKeystonedCropKeepsItsFractions) {
  const QSize photo(400, 300);
  for (const CropM &crop : {CropM{.x = 0.251, .y = 0.2487, .w = 0.5005, .h = 0.5023, .angle = 4},
                            CropM{.x = 0.251, .y = 0.2487, .w = 0.5005, .h = 0.5023, .horizontal = 20},
                            CropM{.x = 0.251, .y = 0.2487, .w = 0.5005, .h = 0.5023, .vertical = -20}}) {
    EXPECT_FALSE(crop.isStraight());
    EXPECT_EQ(crop.rendered(photo), crop.clamped());
    // It samples a picture of the window's size.
    EXPECT_EQ(crop.outputSize(photo), QSize(200, 151));
  }
  EXPECT_TRUE(CropM{}.isStraight());
  EXPECT_EQ(CropM{}.rendered(photo), CropM{});
  EXPECT_EQ(CropM{}.rendered(QSize()), CropM{});
}

}  // namespace
}  // namespace vornel::bridge
