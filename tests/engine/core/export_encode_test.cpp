/*
 * Checks export from the choice of a format to the bytes of the finished file. A format word, or
 * failing that the path's extension, selects an ExportFormat; encode_with_options then converts
 * the pixels to the output profile, quantises them and writes PNG, TIFF or JPEG. The encoded bytes
 * are read back and compared in samples, bit depth and embedded profile. Expected samples come
 * from the same transform and quantiser called directly, so the comparisons can be exact.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/color_profile.h"
#include "core/color_transform.h"
#include "core/export_encode.h"
#include "core/export_format.h"
#include "base/quantize.h"
#include "support/image_readback.h"

namespace vornel {
namespace {

using Kind = ExportFormat::Kind;

TEST(ExportFormat, WordsSelectFormats) {
  struct Case {
    const char *word;
    std::optional<ExportFormat> format;
  };
  // Case does not matter here, and JPEG gets quality 92. The word png16 is not an extension,
  // though a request may name it.
  const Case cases[] = {
      {"TIF", ExportFormat::tiff()}, {"Tiff", ExportFormat::tiff()},   {"tiff", ExportFormat::tiff()},
      {"PNG", ExportFormat::png()},  {"JPEG", ExportFormat::jpeg(92)}, {"jpg", ExportFormat::jpeg(92)},
      {"webp", std::nullopt},        {"heic", std::nullopt},           {"", std::nullopt},
      {"png16", std::nullopt},
  };
  for (const Case &c : cases) EXPECT_EQ(format_for_extension(c.word), c.format) << c.word;
}

TEST(ExportFormat, RequestRuleFallsBackToJpegOnlyForPaths) {
  struct Case {
    std::optional<std::string_view> word;
    std::string_view path;
    std::optional<std::uint8_t> quality;
    ExportFormat format;
  };
  // A given word wins over the path. Without one the extension decides, and an unknown or absent
  // extension means JPEG; the dot in "/out.d/a" belongs to a directory and is no extension.
  // Quality defaults to 92 and has no bearing on PNG or TIFF.
  const Case cases[] = {
      {"png16", "/out/a.jpg", std::nullopt, ExportFormat::png16()},
      {std::nullopt, "/out/a.tiff", std::nullopt, ExportFormat::tiff()},
      {std::nullopt, "/out/a", std::nullopt, ExportFormat::jpeg(92)},
      {std::nullopt, "/out.d/a", 70, ExportFormat::jpeg(70)},
      {std::nullopt, "/out/a.webp", 55, ExportFormat::jpeg(55)},
      {"jpeg", "/out/a.png", 40, ExportFormat::jpeg(40)},
      {"png", "/out/a.jpg", 40, ExportFormat::png()},
      {"TIF", "/out/a.jpg", 40, ExportFormat::tiff()},
  };
  for (const Case &c : cases) {
    const auto format = export_format_for_request(c.word, c.path, c.quality);
    // The error is read only when the assertion fails, as the streamed part is not evaluated
    // otherwise.
    ASSERT_TRUE(format) << c.path << ": " << format.error();
    EXPECT_EQ(*format, c.format) << c.path;
  }
}

TEST(ExportFormat, AFormatWordNobodyKnowsIsRefusedByName) {
  // Each of these once wrote JPEG bytes, whatever the file was called.
  for (const char *word : {"tiff16", "PNG16", "webp", ""}) {
    // The valid .tif path does not rescue a bad word. An empty word is still a given word, so it
    // is refused, whereas nullopt falls back to the path. Case counts for png16, so "PNG16" is
    // refused too.
    const auto format = export_format_for_request(word, "/out/a.tif", std::nullopt);
    ASSERT_FALSE(format) << word;
    EXPECT_EQ(format.error(),
              "unknown export format '" + std::string(word) + "' (expected jpg, jpeg, png, png16, tif or tiff)");
  }
}

TEST(ExportQuantize, ClampsScalesAndRoundsHalfUp) {
  struct Case {
    float value;
    std::uint8_t u8;
    std::uint16_t u16;
  };
  // 0.5 × 255 = 127.5 goes up to 128. The last case separates the depths: 0.49 of an 8-bit step
  // rounds to 0, but in 16 bits it is 0.49 × 257 = 125.93, which gives 126. NaN becomes 0 and
  // infinity the maximum.
  const Case cases[] = {
      {1.5f, 255, 65535},
      {-0.2f, 0, 0},
      {0.5f, 128, 32768},
      {0.0f, 0, 0},
      {1.0f, 255, 65535},
      {std::numeric_limits<float>::quiet_NaN(), 0, 0},
      {std::numeric_limits<float>::infinity(), 255, 65535},
      {0.49f / 255.0f, 0, 126},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(quantize_u8(c.value), c.u8) << c.value;
    EXPECT_EQ(quantize_u16(c.value), c.u16) << c.value;
  }
}

TEST(ExportEncode, RejectsEmptyAndMisSizedImages) {
  const EncodeOptions options{color::ColorProfile::srgb(), ExportFormat::png()};
  auto empty = encode_with_options(RgbF32Image{1, 0, {}}, options);
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().message(), "image has zero dimensions");
  // A 2 × 2 image needs 2 × 2 × 3 = 12 floats, so 11 is one short.
  auto short_buffer = encode_with_options(RgbF32Image{2, 2, std::vector<float>(11, 0.5f)}, options);
  ASSERT_FALSE(short_buffer);
  EXPECT_EQ(short_buffer.error().message(), "pixel buffer is 11 floats, expected 12 for 2x2 RGB");
  // Three bytes cannot be an ICC profile; the failure must come back as an error, with the step
  // that failed named in front of the cause.
  auto bad_profile =
      encode_with_options(RgbF32Image::blank(1, 1), {color::ColorProfile{"x", {1, 2, 3}}, ExportFormat::png()});
  ASSERT_FALSE(bad_profile);
  EXPECT_EQ(bad_profile.error().message(), "failed to apply output colour profile: invalid ICC profile");
}

// A 2 × 1 image: 0.5 grey, then a colour out of range on both sides.
RgbF32Image two_pixels() { return {2, 1, {0.5f, 0.5f, 0.5f, 1.5f, -0.2f, 0.25f}}; }

TEST(ExportEncode, PngAndTiffCarryTheProfileAndExactSamples) {
  const color::ColorProfile srgb = color::ColorProfile::srgb();
  auto png = encode_with_options(two_pixels(), {srgb, ExportFormat::png()});
  ASSERT_TRUE(png) << png.error().message();
  auto png_back = test::read_back_png(*png);
  ASSERT_TRUE(png_back);
  EXPECT_EQ(png_back->bits, 8);
  EXPECT_EQ(png_back->channels, 3);
  EXPECT_EQ(png_back->icc, srgb.icc);
  // The profile equals the source space, so only clamping and rounding act: 1.5 gives 255, −0.2
  // gives 0, and 0.25 × 255 = 63.75 gives 64.
  EXPECT_EQ(png_back->samples, (std::vector<std::uint16_t>{128, 128, 128, 255, 0, 64}));

  auto png16 = encode_with_options(two_pixels(), {srgb, ExportFormat::png16()});
  ASSERT_TRUE(png16) << png16.error().message();
  auto png16_back = test::read_back_png(*png16);
  ASSERT_TRUE(png16_back);
  EXPECT_EQ(png16_back->bits, 16);
  EXPECT_EQ(png16_back->icc, srgb.icc);
  EXPECT_EQ(png16_back->samples, (std::vector<std::uint16_t>{32768, 32768, 32768, 65535, 0, 16384}));

  auto tiff = encode_with_options(two_pixels(), {srgb, ExportFormat::tiff()});
  ASSERT_TRUE(tiff) << tiff.error().message();
  auto tiff_back = test::read_back_tiff(*tiff);
  ASSERT_TRUE(tiff_back);
  EXPECT_EQ(tiff_back->bits, 16);
  EXPECT_EQ(tiff_back->channels, 3);
  // In TIFF, photometric 2 means RGB and compression 1 means uncompressed.
  EXPECT_EQ(tiff_back->tiff_photometric, 2);
  EXPECT_EQ(tiff_back->tiff_compression, 1);
  EXPECT_EQ(tiff_back->icc, srgb.icc);
  // Both 16-bit formats must hold the same numbers, whatever byte order each file stores them in.
  EXPECT_EQ(tiff_back->samples, png16_back->samples);
}

TEST(ExportEncode, ConvertsIntoTheChosenSpaceAndEmbedsItsProfile) {
  const color::ColorProfile profiles[] = {color::ColorProfile::display_p3(), color::ColorProfile::adobe_rgb(),
                                          color::ColorProfile::prophoto_rgb()};
  const RgbF32Image image{1, 1, {0.8f, 0.3f, 0.1f}};
  for (const color::ColorProfile &profile : profiles) {
    // Adds the profile's name to any failure inside the loop.
    SCOPED_TRACE(profile.name);
    auto tiff = encode_with_options(image, {profile, ExportFormat::tiff()});
    ASSERT_TRUE(tiff);
    auto back = test::read_back_tiff(*tiff);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->icc, profile.icc);
    // The transform gives unclamped floats to quantize_u16, the same two steps in the same order
    // as the encoder's, so the samples must match exactly.
    auto expected = color::transform_srgb_to_profile_rgb_f32(image.rgb, profile);
    ASSERT_TRUE(expected);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(back->samples[c], quantize_u16((*expected)[c]));
  }
}

// Pictures are converted and quantised in bands of rows on several workers;
// the samples must be those of converting the whole picture at once.
TEST(ExportEncode, BandsOfALargePictureConvertAsTheWholeDoes) {
  RgbF32Image image = RgbF32Image::blank(300, 220);
  // Values run from 0 to 999/900 = 1.11, so some need clamping. The pattern repeats every 1000
  // samples while a row has 900, so neighbouring rows differ and a misplaced band would show.
  for (std::size_t i = 0; i < image.rgb.size(); ++i) image.rgb[i] = static_cast<float>((i * 37) % 1000) / 900.0f;
  const color::ColorProfile adobe = color::ColorProfile::adobe_rgb();
  auto tiff = encode_with_options(image, {adobe, ExportFormat::tiff()});
  ASSERT_TRUE(tiff);
  auto back = test::read_back_tiff(*tiff);
  ASSERT_TRUE(back);
  auto expected = color::transform_srgb_to_profile_rgb_f32(image.rgb, adobe);
  ASSERT_TRUE(expected);
  // Stops the test on a size mismatch, before the loop indexes both buffers.
  ASSERT_EQ(back->samples.size(), expected->size());
  for (std::size_t i = 0; i < expected->size(); ++i) ASSERT_EQ(back->samples[i], quantize_u16((*expected)[i])) << i;
}

TEST(ExportEncode, JpegCarriesTheApp2ProfileAndClampsQuality) {
  RgbF32Image image = RgbF32Image::blank(16, 16);
  for (std::size_t i = 0; i < image.rgb.size(); i += 3)
    image.rgb[i] = 0.8f, image.rgb[i + 1] = 0.4f, image.rgb[i + 2] = 0.2f;
  const color::ColorProfile p3 = color::ColorProfile::display_p3();
  struct Case {
    std::uint8_t asked;
    std::uint8_t used;
  };
  // Quality is held to 1 to 100: 0 acts as 1 and 255 as 100, while 92 passes unchanged.
  for (const Case c : {Case{0, 1}, Case{255, 100}, Case{92, 92}}) {
    auto jpeg = encode_with_options(image, {p3, ExportFormat::jpeg(c.asked)});
    ASSERT_TRUE(jpeg) << jpeg.error().message();
    // JPEG is lossy, so the clamping is shown by identical files for the asked and the used
    // quality, not by pixel values.
    auto same = encode_with_options(image, {p3, ExportFormat::jpeg(c.used)});
    ASSERT_TRUE(same);
    EXPECT_EQ(*jpeg, *same) << int(c.asked);
    auto back = test::read_back_jpeg(*jpeg);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->icc, p3.icc);
    EXPECT_EQ(back->width, 16u);
    EXPECT_EQ(back->channels, 3);
  }
}

}  // namespace
}  // namespace vornel
