/*
 * Checks how export options and saved presets are read from JSON, written back, and turned into
 * what the export engine is given. Decoding is strict about types and words but leaves ranges
 * alone, so odd numbers get through and are brought into range only when a request is filled. The
 * tests follow that path: decoding, the round trip, the derived values and the request, then the
 * presets file that wraps the same options.
 */
#include "export/export_options.h"
#include "document/json_support.h"
#include "export/export_preset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace vornel::exporting {
namespace {

using bridge::decodeJsonText;
using bridge::Json;

TEST(ExportOptionsDecode, EmptyObjectGivesTheDefaults) {
  const auto options = decodeJsonText<ExportOptionsM>("{}");
  ASSERT_TRUE(options);
  EXPECT_EQ(options->format, "jpeg");
  EXPECT_EQ(options->quality, 92);
  EXPECT_FALSE(options->pngSixteenBit);
  EXPECT_EQ(options->longEdge, 0);
  EXPECT_EQ(options->suffix, "_graded");
  EXPECT_EQ(options->collision, ExportCollision::Rename);
  EXPECT_TRUE(options->includeMetadata);
  EXPECT_TRUE(options->includeLocation);
  EXPECT_EQ(options->colorSpace, ExportColorSpace::Srgb);
  EXPECT_EQ(options->dpi, 300);
  // Ties the decoder's defaults to those of a default-constructed value, so the two cannot drift
  // apart unnoticed.
  EXPECT_EQ(*options, ExportOptionsM{});
}

// A null member counts as absent and keeps its default, while a wrong type or unknown word fails
// the whole decode. Words are matched by case, so "Rename" is refused, and longEdge must be whole,
// so 4.5 is refused too.
TEST(ExportOptionsDecode, MembersAreTakenOrFailTheWholeValue) {
  struct Case {
    const char *json;
    std::optional<ExportOptionsM> expected;
  };
  ExportOptionsM skip;
  skip.collision = ExportCollision::Skip;
  ExportOptionsM p3;
  p3.colorSpace = ExportColorSpace::DisplayP3;
  ExportOptionsM unlisted;
  unlisted.format = "webp";
  unlisted.quality = -4;
  unlisted.longEdge = -5;
  const Case cases[] = {
      {R"({"quality": null})", ExportOptionsM{}},
      {R"({"quality": "92"})", std::nullopt},
      {R"({"collision": "skip"})", skip},
      {R"({"collision": "Rename"})", std::nullopt},
      {R"({"colorSpace": "displayP3"})", p3},
      {R"({"colorSpace": "prophotoRgb"})", std::nullopt},
      {R"({"longEdge": 4.5})", std::nullopt},
      {R"({"includeMetadata": 1})", std::nullopt},
      // No range is checked, and members not listed are ignored.
      {R"({"format": "webp", "quality": -4, "longEdge": -5, "extra": [1]})", unlisted},
      {R"([])", std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(decodeJsonText<ExportOptionsM>(c.json), c.expected);
  }
}

// Values away from the defaults, such as 240 for dpi instead of 300, expose a member lost on the
// way: it would come back as its default and the comparison would fail.
TEST(ExportOptionsDecode, EncodingThenDecodingGivesEqualOptions) {
  ExportOptionsM options;
  options.format = "png";
  options.quality = 87.5;
  options.pngSixteenBit = true;
  options.longEdge = 2048;
  options.suffix = "";
  options.collision = ExportCollision::Overwrite;
  options.includeMetadata = false;
  options.includeLocation = false;
  options.colorSpace = ExportColorSpace::ProPhoto;
  options.dpi = 240;
  for (const ExportOptionsM &original : {ExportOptionsM{}, options}) {
    const Json written = original;
    // All ten members are written, even when they hold their defaults. A new member changes this
    // count and needs a value above.
    EXPECT_EQ(written.size(), 10u);
    EXPECT_EQ(decodeJsonText<ExportOptionsM>(written.dump()), original);
  }
  EXPECT_EQ(Json(options)["colorSpace"], "proPhoto");
}

// The sixteen-bit flag matters only for "png", where it changes the engine's word but not the
// extension or type; "tiff" stays "tiff" with it set.
TEST(ExportOptionsDerived, FormatWordsExtensionsAndTypesAgree) {
  struct Case {
    const char *format;
    bool sixteenBit;
    const char *engine;
    const char *extension;
    const char *mime;
  };
  const Case cases[] = {
      {"jpeg", false, "jpeg", "jpg", "image/jpeg"},
      {"png", true, "png16", "png", "image/png"},
      {"png", false, "png", "png", "image/png"},
      {"tiff", true, "tiff", "tiff", "image/tiff"},
      // Words the sheet does not offer are written as JPEG, never as what
      // the engine would make of them inside a ".jpg".
      {"PNG", false, "jpeg", "jpg", "image/jpeg"},
      {"tif", false, "jpeg", "jpg", "image/jpeg"},
      {"webp", false, "jpeg", "jpg", "image/jpeg"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.format);
    ExportOptionsM options;
    options.format = c.format;
    options.pngSixteenBit = c.sixteenBit;
    EXPECT_EQ(options.engineFormat(), c.engine);
    EXPECT_EQ(options.fileExtension(), c.extension);
    EXPECT_EQ(options.mimeType(), c.mime);
  }
}

// Quality is rounded, then held within 1 to 100: 92.5 gives 93, while 0.4 rounds to 0 and is
// raised to 1. Values that are not finite give the default 92, so infinity does not become 100.
TEST(ExportOptionsDerived, TheEngineGetsAWholeQualityInRangeAndNoNegativeEdge) {
  struct Case {
    double quality;
    qint64 expected;
  };
  const Case cases[] = {{92.5, 93},
                        {92.4, 92},
                        {0, 1},
                        {0.4, 1},
                        {250, 100},
                        {-3, 1},
                        {std::numeric_limits<double>::quiet_NaN(), 92},
                        {std::numeric_limits<double>::infinity(), 92}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.quality);
    EXPECT_EQ(engineJpegQuality(c.quality), c.expected);
  }

  // One request shows the conversions together: -5 becomes 0, the default edge, and 75.5 becomes
  // 76. The quality is filled in even though the format is PNG.
  ExportOptionsM options;
  options.format = "png";
  options.pngSixteenBit = true;
  options.longEdge = -5;
  options.quality = 75.5;
  options.colorSpace = ExportColorSpace::AdobeRgb;
  bridge::ExportReq request;
  applyToRequest(options, request);
  EXPECT_EQ(request.format, "png16");
  EXPECT_EQ(request.longEdge, 0);
  EXPECT_EQ(request.jpegQuality, 76);
  EXPECT_EQ(request.colorSpace, "adobeRgb");
}

// Version and presets must both be present, but the version's number is not restricted, as 7
// shows. An id must be a bare UUID: the braced form is refused, although QUuid itself would parse
// it. One bad option inside a preset fails the whole file.
TEST(ExportPresetsDecode, PresetsAreStrictAndIdsWrittenUpperCase) {
  const std::string id = "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b";
  struct Case {
    std::string json;
    bool reads;
  };
  const Case cases[] = {
      {R"({"version": 1, "presets": [{"id": ")" + id + R"(", "name": "Web", "options": {}}]})", true},
      {R"({"version": 7, "presets": []})", true},
      {R"({"presets": []})", false},
      {R"({"version": 1})", false},
      {R"({"version": 1, "presets": [{"name": "Web", "options": {}}]})", false},
      {R"({"version": 1, "presets": [{"id": "web", "name": "Web", "options": {}}]})", false},
      {R"({"version": 1, "presets": [{"id": "{)" + id + R"(}", "name": "Web", "options": {}}]})", false},
      {R"({"version": 1, "presets": [{"id": ")" + id + R"(", "name": "Web", "options": {"dpi": "300"}}]})", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(decodeJsonText<ExportPresetsFile>(c.json).has_value(), c.reads);
  }

  // Reuses the first case, which must therefore stay readable and hold exactly one preset with
  // this id.
  const auto file = decodeJsonText<ExportPresetsFile>(cases[0].json);
  ASSERT_TRUE(file);
  ASSERT_EQ(file->presets.size(), 1);
  EXPECT_EQ(file->presets[0].id, QUuid::fromString(QString::fromStdString(id)));
  const Json written = *file;
  EXPECT_EQ(written["presets"][0]["id"], QString::fromStdString(id).toUpper().toStdString());
  // The id is now upper case in the text, yet the files compare equal because a QUuid holds the
  // value and not its spelling.
  EXPECT_EQ(decodeJsonText<ExportPresetsFile>(written.dump()), file);
}

}  // namespace
}  // namespace vornel::exporting
