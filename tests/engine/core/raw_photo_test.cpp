/*
 * Pins the fixed strings and numbers of the RAW photo record: error texts, lens status words and
 * the orientation index.
 */
#include "core/raw_photo.h"

#include <gtest/gtest.h>

namespace vornel::raw {
namespace {

TEST(RawPhotoRecord, ErrorDisplayForms) {
  EXPECT_EQ((RawLoadError{RawLoadError::Kind::Unsupported, "bad header"}).display(),
            "unsupported or corrupt RAW file: bad header");
  EXPECT_EQ((RawLoadError{RawLoadError::Kind::DevelopFailed, "short frame"}).display(),
            "RAW develop failed: short frame");
  EXPECT_EQ((RawLoadError{RawLoadError::Kind::NoPixels, {}}).display(), "decoded RAW had no pixels");
}

TEST(RawPhotoRecord, LensStatusWords) {
  struct Case {
    LensStatus status;
    const char *word;
    // Only a matched lens has a source, and its from_database flag alone chooses between
    // "database" and "dngOpcode".
    std::optional<std::string_view> source;
  };
  const Case cases[] = {
      {lens_status::NoMetadata{}, "noMetadata", std::nullopt},
      {lens_status::NoProfile{}, "noProfile", std::nullopt},
      {lens_status::Ambiguous{{"A a", "B b"}}, "ambiguous", std::nullopt},
      {lens_status::Matched{"Embedded DNG profile", 1.0, false}, "matched", "dngOpcode"},
      {lens_status::Matched{"Maker Lens", 0.9, true}, "matched", "database"},
      {lens_status::Failed{}, "failed", std::nullopt},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(status_word(c.status), c.word);
    EXPECT_EQ(source_word(c.status), c.source) << c.word;
  }
}

TEST(RawPhotoRecord, OrientationIndexOfExifCodes) {
  for (std::uint16_t code = 0; code < 12; ++code) {
    // Codes 2 to 8 map to one less, so 6 gives 5. Code 1 and the codes outside the EXIF range,
    // here 0 and 9 to 11, give 0, meaning upright.
    EXPECT_EQ(orientation_index(code), code >= 2 && code <= 8 ? code - 1 : 0) << code;
  }
}

}  // namespace
}  // namespace vornel::raw
