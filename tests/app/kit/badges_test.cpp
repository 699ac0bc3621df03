/*
 * Checks tables of names, extensions and paths against the category or format each must give, then
 * takes the enums through their raw values and back. The classifiers return a value for whatever
 * text they get, with None or Other where nothing fits, while the raw value parsers answer nullopt
 * to text they do not know.
 */
#include "kit/badges.h"

#include <gtest/gtest.h>

namespace vornel::kit {
namespace {

TEST(BadgesTest, PresetNamesClassifyBlackAndWhiteBeforeDigitalAndFilmByDefault) {
  // Only an empty name or the whole word "none", in capitals here, gives None: "None Such" falls
  // through to Film, and so does a single space, which is not trimmed away. "Digital Noir" fits
  // two categories and must come out Bw, so the black and white check has to win over the digital
  // one. "Phoneme" shows that a match may sit inside a longer word.
  const std::pair<QString, PresetCategory> cases[] = {
      {"", PresetCategory::None},
      {"NONE", PresetCategory::None},
      {"None Such", PresetCategory::Film},
      {"Monochrome Fade", PresetCategory::Bw},
      {"Silverado", PresetCategory::Bw},
      {"Digital Noir", PresetCategory::Bw},
      {"iPhone Look", PresetCategory::Digital},
      {"Phoneme", PresetCategory::Digital},
      {"CCD Summer", PresetCategory::Digital},
      {"Portra 400", PresetCategory::Film},
      {" ", PresetCategory::Film},
      {"B/W Punch", PresetCategory::Bw},
  };
  for (const auto &[name, expected] : cases) EXPECT_EQ(presetCategory(name), expected) << name.toStdString();
}

TEST(BadgesTest, ExtensionsAndPathsClassifyWhateverTheirCaseAndDots) {
  const std::pair<QString, SourceFormat> extensions[] = {
      {"CR3", SourceFormat::Raw},   {".NEF", SourceFormat::Raw},     {"3FR", SourceFormat::Raw},
      {"JPE", SourceFormat::Jpeg},  {"..jpg..", SourceFormat::Jpeg}, {"HEIF", SourceFormat::Heic},
      {"png", SourceFormat::Png},   {"WebP", SourceFormat::Webp},    {"tif", SourceFormat::Other},
      {"gif", SourceFormat::Other}, {"", SourceFormat::Other},
  };
  for (const auto &[extension, expected] : extensions) {
    EXPECT_EQ(sourceFormatFromExtension(extension), expected) << extension.toStdString();
  }
  // The last dot of the file name decides: "archive.tar.webp" is Webp.
  const std::pair<QString, SourceFormat> paths[] = {
      {"/photos/2024/IMG_0001.DNG", SourceFormat::Raw},
      {"/photos/README", SourceFormat::Other},
      {"/photos.jpg/README", SourceFormat::Other},  // a dot in a folder is no extension
      {"/photos/archive.tar.webp", SourceFormat::Webp},
  };
  for (const auto &[path, expected] : paths) EXPECT_EQ(sourceFormatFromPath(path), expected) << path.toStdString();
  // Adding or dropping a raw extension must change this count too.
  EXPECT_EQ(rawExtensions().size(), 16);
}

TEST(BadgesTest, RawValuesRoundTripAndParseCaseSensitively) {
  for (const PresetCategory category : allPresetCategories) {
    EXPECT_EQ(presetCategoryFromRawValue(rawValue(category)), category);
  }
  for (const SourceFormat format : allSourceFormats) {
    EXPECT_EQ(sourceFormatFromRawValue(rawValue(format)), format);
    EXPECT_EQ(isRaw(format), format == SourceFormat::Raw);
  }
  for (const EditState state : allEditStates) EXPECT_EQ(editStateFromRawValue(rawValue(state)), state);
  // One capital letter is enough for nullopt; no default category stands in.
  EXPECT_EQ(presetCategoryFromRawValue(u"Film"), std::nullopt);
  EXPECT_EQ(editStateFromRawValue(u"hasPreset"), EditState::HasPreset);
  EXPECT_EQ(badgeLabel(PresetCategory::Bw), "B&W");
  EXPECT_EQ(badgeLabel(SourceFormat::Other), "FILE");
  EXPECT_EQ(badgeSymbol(EditState::HasPreset), "swatchpalette.fill");
}

}  // namespace
}  // namespace vornel::kit
