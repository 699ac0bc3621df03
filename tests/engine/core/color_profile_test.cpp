/*
 * Checks the built-in ICC profiles, the conversions between them and the display lookup table. The
 * profile tests read raw header bytes, ask Little CMS for the description, and try which changed
 * bytes still count as the built-in sRGB. The transform tests cover refused and empty buffers, the
 * plain copy for identical profiles, a round trip through Display P3, and a large buffer against a
 * small one. The table test fixes the order of the entries and the exact identity for sRGB.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include <lcms2.h>

#include "core/color_display_lut.h"
#include "core/color_profile.h"
#include "core/color_transform.h"

namespace vornel::color {
namespace {

// ICC header: bytes 8..11 hold the version (major, minor/bugfix), 16..19 the
// colour space, 36..39 the "acsp" signature.
struct HeaderCase {
  const char *name;
  ColorProfile (*make)();
  std::uint8_t major;
  // The high four bits are the minor version and the low four the bug-fix one, so major 2 with
  // 0x10 here is version 2.1.
  std::uint8_t minor;
  const char *description;
};

// The profile description other programs show for the bytes.
std::string description_of(const IccBytes &icc) {
  cmsHPROFILE profile = cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size()));
  // Failures come back as words, so that a mismatch shows up in the caller's comparison with the
  // row's name.
  if (!profile) return "unreadable";
  std::string text = "none";
  if (const auto *tag = static_cast<const cmsMLU *>(cmsReadTag(profile, cmsSigProfileDescriptionTag))) {
    char buffer[256] = {};
    cmsMLUgetASCII(tag, "en", "US", buffer, sizeof buffer);
    text = buffer;
  }
  // The tag belongs to the profile and goes with it, which is why its text is copied into a string
  // before the close.
  cmsCloseProfile(profile);
  return text;
}

TEST(ColorProfile, BuiltInProfilesCarryTheirNamesAndHeaders) {
  const ColorProfile srgb = ColorProfile::srgb();
  const HeaderCase cases[] = {
      // Earlier exports embed sRGB as Little CMS describes it; it stays so.
      {"sRGB", ColorProfile::srgb, srgb.icc[8], srgb.icc[9], "sRGB built-in"},
      {"Display P3", ColorProfile::display_p3, srgb.icc[8], srgb.icc[9], "Display P3"},
      {"Adobe RGB", ColorProfile::adobe_rgb, 2, 0x10, "Adobe RGB"},
      {"ProPhoto RGB", ColorProfile::prophoto_rgb, srgb.icc[8], srgb.icc[9], "ProPhoto RGB"},
  };
  // The sRGB row takes its expected version from this same profile, so without this check it would
  // only compare the header with itself.
  EXPECT_EQ(srgb.icc[8], 4) << "Little CMS writes version 4 profiles by default";
  for (const auto &c : cases) {
    const ColorProfile profile = c.make();
    SCOPED_TRACE(c.name);
    EXPECT_EQ(profile.name, c.name);
    // The ICC header is 128 bytes long; stopping here keeps the reads below inside the buffer.
    ASSERT_GT(profile.icc.size(), 128u);
    EXPECT_EQ(profile.icc[8], c.major);
    EXPECT_EQ(profile.icc[9], c.minor);
    EXPECT_EQ(std::memcmp(profile.icc.data() + 16, "RGB ", 4), 0);
    EXPECT_EQ(std::memcmp(profile.icc.data() + 36, "acsp", 4), 0);
    EXPECT_EQ(profile_space(profile), ProfileSpace::Rgb);
    EXPECT_EQ(description_of(profile.icc), c.description);
    EXPECT_TRUE(ColorProfile::from_icc("copy", profile.icc).has_value());
  }
  EXPECT_EQ(srgb.icc, srgb_icc_profile());
  EXPECT_NE(ColorProfile::display_p3().icc, ColorProfile::prophoto_rgb().icc);
}

// Exports embed the sRGB profile as serialised in their own run; such a
// photo opened later must be taken as sRGB without a conversion, while any
// change to what the profile describes still counts.
TEST(ColorProfile, BuiltInSrgbIsKnownWhateverItsTimeAndId) {
  struct Case {
    const char *name;
    std::size_t byte;  // changed, or SIZE_MAX for none
    bool builtin;
  };
  const IccBytes &own = srgb_icc_profile();
  const Case cases[] = {
      {"as serialised", SIZE_MAX, true},
      {"another second of creation", 35, true},
      {"another year of creation", 25, true},
      {"a profile id", 90, true},
      {"the rendering intent", 64, false},
      {"the colour space", 16, false},
      {"the last tag byte", own.size() - 1, false},
  };
  for (const Case &c : cases) {
    IccBytes icc = own;
    // Flipping the lowest bit makes the byte differ whatever it held. Bytes 24 to 35 of the header
    // are the creation time and 84 to 99 the profile id, so 25, 35 and 90 may change, while 16, 64
    // and the tag data may not.
    if (c.byte != SIZE_MAX) icc[c.byte] ^= 0x01;
    EXPECT_EQ(is_builtin_srgb(icc), c.builtin) << c.name;
  }
  // Cutting four bytes off the end leaves the header as it was, so the length has to count as
  // well.
  EXPECT_FALSE(is_builtin_srgb(IccBytes(own.begin(), own.end() - 4)));
  EXPECT_FALSE(is_builtin_srgb({}));
  EXPECT_FALSE(is_builtin_srgb(ColorProfile::display_p3().icc));
}

TEST(ColorProfile, RefusesEmptyAndUnreadableBytes) {
  auto empty = ColorProfile::from_icc("x", {});
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().message(), "ICC profile is empty");
  // 100 bytes are fewer than the header alone needs, so they cannot be a profile whatever they
  // hold.
  auto junk = ColorProfile::from_icc("x", IccBytes(100, 0x5a));
  ASSERT_FALSE(junk);
  EXPECT_EQ(junk.error().message(), "invalid ICC profile");
  EXPECT_EQ(ColorError::read("eof").message(), "failed to read ICC profile: eof");
  EXPECT_EQ(ColorError::transform_failed().message(), "failed to create ICC transform");
}

TEST(ColorProfile, ProfileFromIccOrSrgb) {
  // Missing and empty bytes both mean sRGB, and the result then carries the name sRGB, not the
  // label passed in. Bytes that are there but cannot be read are an error and do not fall back.
  auto none = profile_from_icc_or_srgb("Embedded JPEG ICC", std::nullopt);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->name, "sRGB");
  auto empty = profile_from_icc_or_srgb("Embedded JPEG ICC", IccBytes{});
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->name, "sRGB");
  auto p3 = profile_from_icc_or_srgb("Embedded JPEG ICC", ColorProfile::display_p3().icc);
  ASSERT_TRUE(p3);
  EXPECT_EQ(p3->name, "Embedded JPEG ICC");
  auto junk = profile_from_icc_or_srgb("Embedded JPEG ICC", IccBytes(100, 1));
  ASSERT_FALSE(junk);
  EXPECT_EQ(junk.error().message(), "invalid ICC profile");
}

TEST(ColorTransform, RejectsPartialPixelsAndPassesEmptyBuffers) {
  // Ten floats are three pixels and one float over. Zero is a multiple of three, so the empty
  // buffer passes.
  const std::vector<float> ten(10, 0.5f);
  auto partial = transform_rgb_f32(ten, ColorProfile::srgb(), ColorProfile::display_p3());
  ASSERT_FALSE(partial);
  EXPECT_EQ(partial.error().message(), "pixel buffer is 10 floats, expected a multiple of 3 RGB channels");
  auto nothing = transform_rgb_f32({}, ColorProfile::srgb(), ColorProfile::display_p3());
  ASSERT_TRUE(nothing);
  EXPECT_TRUE(nothing->empty());
}

TEST(ColorTransform, IdenticalBytesCopyWithoutOpeningTheProfile) {
  // These 40 bytes are no profile, so success with the same bytes on both sides shows that they
  // were compared and not opened. The copy does not clamp either: -2 and 7.5 come back as they
  // were.
  const ColorProfile bogus{"bogus", IccBytes(40, 7)};
  const std::vector<float> values{0.1f, -2.0f, 7.5f};
  auto same = transform_rgb_f32(values, bogus, bogus);
  ASSERT_TRUE(same);
  EXPECT_EQ(*same, values);
  auto different = transform_rgb_f32(values, bogus, ColorProfile::srgb());
  ASSERT_FALSE(different);
  EXPECT_EQ(different.error().message(), "invalid ICC profile");
}

TEST(ColorTransform, SrgbWhiteStaysWhiteInDisplayP3AndRedGoesInward) {
  // Two pixels: elements 0 to 2 are white and 3 to 5 are red.
  const std::vector<float> white_and_red{1, 1, 1, 1, 0, 0};
  auto p3 = transform_srgb_to_profile_rgb_f32(white_and_red, ColorProfile::display_p3());
  ASSERT_TRUE(p3);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR((*p3)[c], 1.0f, 1e-3f);
  // sRGB red lies inside P3: less than full red, some green.
  EXPECT_LT((*p3)[3], 0.95f);
  EXPECT_GT((*p3)[4], 0.1f);
  auto back = transform_rgb_f32_to_srgb(*p3, ColorProfile::display_p3());
  ASSERT_TRUE(back);
  for (std::size_t i = 0; i < white_and_red.size(); ++i) EXPECT_NEAR((*back)[i], white_and_red[i], 2e-3f);
}

TEST(ColorTransform, ConvertsLargeBuffersInParallelChunksConsistently) {
  // 50000 pixels, with a pattern that repeats only after 97 of them.
  std::vector<float> values(3 * 50000);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i % 97) / 96.0f;
  auto whole = transform_srgb_to_profile_rgb_f32(values, ColorProfile::adobe_rgb());
  ASSERT_TRUE(whole);
  const std::vector<float> tail(values.end() - 3 * 7, values.end());
  auto part = transform_srgb_to_profile_rgb_f32(tail, ColorProfile::adobe_rgb());
  ASSERT_TRUE(part);
  // The last seven pixels, converted alone, must equal the end of the whole run exactly, so a
  // pixel's result may not depend on where a chunk begins.
  EXPECT_TRUE(std::equal(part->begin(), part->end(), whole->end() - 3 * 7));
}

TEST(DisplayLut, IdentityLayoutAndProfileTable) {
  const DisplayLut lut = DisplayLut::identity(17);
  ASSERT_EQ(lut.data.size(), 17u * 17 * 17 * 3);
  // Red runs fastest and green next: entry 1 is one step of 1/16 in red, and entry 17 is back at
  // red 0 with one step in green. The last entry is white.
  EXPECT_FLOAT_EQ(lut.data[3 * 1 + 0], 1.0f / 16);
  EXPECT_FLOAT_EQ(lut.data[3 * 1 + 1], 0.0f);
  EXPECT_FLOAT_EQ(lut.data[3 * 17 + 0], 0.0f);
  EXPECT_FLOAT_EQ(lut.data[3 * 17 + 1], 1.0f / 16);
  EXPECT_FLOAT_EQ(lut.data[lut.data.size() - 1], 1.0f);
  EXPECT_FLOAT_EQ(lut.data[lut.data.size() - 3], 1.0f);

  auto srgb = display_lut_for_profile(ColorProfile::srgb());
  ASSERT_TRUE(srgb);
  EXPECT_EQ(srgb->size, 17u);
  // Exact equality: for sRGB the table may not pick up even the rounding of a conversion.
  EXPECT_EQ(srgb->data, lut.data);
  auto p3 = display_lut_for_profile(ColorProfile::display_p3());
  ASSERT_TRUE(p3);
  EXPECT_NE(p3->data, lut.data);
  EXPECT_FALSE(display_lut_for_profile(ColorProfile{"display", IccBytes{1, 2}}));
}

}  // namespace
}  // namespace vornel::color
