/*
 * Checks that building an engine request from an edited document passes white balance and lens
 * settings on for a raw photo alone, while the recipe, path, format, quality, colour space, crop
 * and stamp come through for both kinds.
 */
#include "export/photo_export.h"

#include <gtest/gtest.h>

namespace vornel::exporting {
namespace {

TEST(PhotoExportRequest, RawOnlySettingsReachTheEngineOnlyForRawPhotos) {
  bridge::EditDoc doc;
  doc.recipe = {{"exposure", 0.5}};
  doc.rawWhiteBalance = bridge::RawWhiteBalanceM{};
  doc.lensCorrection = true;
  doc.manualDistortion = 0.3;
  ExportOptionsM options;
  options.format = "tiff";
  // 80.5 lies halfway on purpose: the expected jpegQuality of 81 shows rounding up, where cutting
  // off the fraction would give 80.
  options.quality = 80.5;
  options.colorSpace = ExportColorSpace::DisplayP3;

  struct Case {
    bool isRaw;
    bool hasWhiteBalance;
    bool lensCorrection;
    double distortion;
  };
  // The document holds all three settings in both cases, so false and 0 in the second can come
  // only from isRaw.
  for (const Case c : {Case{true, true, true, 0.3}, Case{false, false, false, 0}}) {
    SCOPED_TRACE(c.isRaw);
    const bridge::ExportReq request = exportRequest("ffi-3", doc, c.isRaw, "/out/a_graded.tiff", options);
    EXPECT_EQ(request.photoId, "ffi-3");
    EXPECT_EQ(request.recipe, doc.recipe);
    EXPECT_EQ(request.rawWb.has_value(), c.hasWhiteBalance);
    EXPECT_EQ(request.lensCorrection, c.lensCorrection);
    EXPECT_EQ(request.manualDistortion, c.distortion);
    EXPECT_EQ(request.path, "/out/a_graded.tiff");
    EXPECT_EQ(request.format, "tiff");
    EXPECT_EQ(request.jpegQuality, 81);
    EXPECT_EQ(request.colorSpace, "displayP3");
    EXPECT_EQ(request.crop, doc.crop);
    EXPECT_EQ(request.stamp, doc.stamp);
  }
}

}  // namespace
}  // namespace vornel::exporting
