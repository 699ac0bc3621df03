/*
 * Feeds small images built in memory to decode_ldr_image and checks the pixels, size, profile or
 * error that come back. The extension selects the strict JPEG path or detection by signature, and
 * the two differ in how they treat a broken ICC profile. A successful result holds upright RGBA8
 * pixels converted to sRGB, while its profile still names the embedded one. Further tests rewrite
 * header fields so that tiny files announce huge pictures, and check that these are refused with a
 * size and memory estimate. Tests that change the memory budget set it back to nullopt at the end,
 * because it outlives the call that sets it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "core/color_profile.h"
#include "core/color_transform.h"
#include "base/quantize.h"
#include "core/image_decode.h"
#include "core/memory_budget.h"
#include "core/image_raster.h"
#include "support/image_fixtures.h"

namespace vornel {
namespace {

using test::Bytes;

// Distinct colours per pixel so that turns and mirrors show.
Bytes numbered_rgb(std::uint32_t w, std::uint32_t h) {
  // Red climbs by 40 and green falls by 30 per pixel, so pixel 1 is 40, 225, 128 and pixel 5 is
  // 200, 105, 128. The six pixels of a 3 x 2 image stay below the wrap at 256 and are all
  // different.
  Bytes out;
  for (std::uint32_t i = 0; i < w * h; ++i)
    out.insert(out.end(), {std::uint8_t(i * 40 % 256), std::uint8_t(255 - i * 30 % 256), 128});
  return out;
}

// Repeats one pixel of any channel count, so the result has pixels times pixel.size() bytes. That
// product must match the width, height and channels given to the fixture.
Bytes solid(std::uint32_t pixels, std::initializer_list<std::uint8_t> pixel) {
  Bytes out;
  for (std::uint32_t i = 0; i < pixels; ++i) out.insert(out.end(), pixel);
  return out;
}

// The pixel argument counts whole RGBA pixels, not bytes, and alpha is compared as well. The
// tolerance absorbs JPEG loss and the rounding of colour conversion.
void expect_near_pixel(const LoadedImage &image, std::size_t pixel, std::array<int, 4> expected, int tolerance) {
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(image.rgba[pixel * 4 + c], expected[c], tolerance) << "channel " << c;
}

// Only "jpg" and "jpeg", in any letter case, force the JPEG codec, which is why a PNG under either
// name fails although its signature is valid. With "jpe", "png" or no extension the leading bytes
// decide.
TEST(ImageDecode, ExtensionChoosesTheJpegPathAnythingElseGoesBySignature) {
  const Bytes jpeg = test::make_jpeg({.width = 4, .height = 2, .samples = solid(8, {200, 50, 10})});
  const Bytes png = test::make_png({.width = 4, .height = 2, .samples = solid(8, {1, 2, 3})});
  struct Case {
    const Bytes *bytes;
    std::optional<std::string_view> extension;
    bool decodes;
  };
  const Case cases[] = {
      {&jpeg, "jpg", true},        {&jpeg, "JPG", true},  {&jpeg, "Jpeg", true}, {&jpeg, "jpe", true},
      {&jpeg, std::nullopt, true}, {&png, "png", true},   {&png, "PNG", true},   {&png, std::nullopt, true},
      {&png, "jpg", false},        {&png, "jpeg", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.extension.value_or("<none>")));
    const DecodeResult result = decode_ldr_image(*c.bytes, c.extension);
    // Stops the case here on a mismatch, since the branches below read either the error or the
    // value and only one of them exists.
    ASSERT_EQ(result.has_value(), c.decodes);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // The codec's own text follows it and is left unchecked.
    if (!c.decodes)
      EXPECT_EQ(result.error().message().rfind("image is not a supported JPEG, PNG, TIFF, or WEBP: ", 0), 0u);
    else
      EXPECT_EQ(result->width * result->height, 8u);
  }
}

TEST(ImageDecode, UnknownFormatsAndDamagedFilesFailWithTheCodecMessage) {
  const Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
  const Bytes bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const Bytes text = {'h', 'e', 'l', 'l', 'o'};
  Bytes truncated_png = test::make_png({.width = 8, .height = 8, .samples = solid(64, {9, 9, 9})});
  // Half the file keeps the PNG signature, so the codec is chosen correctly and the failure comes
  // from the missing data.
  truncated_png.resize(truncated_png.size() / 2);
  // A TIFF header whose first directory lies past the end: the engine reads
  // TIFF, so the message must not leave it out of the formats it names.
  const Bytes damaged_tiff = {'I', 'I', 42, 0, 0xF0, 0, 0, 0, 0, 0, 0, 0};
  // The list holds pointers so that buffers of different origin can share one loop without being
  // copied.
  for (const Bytes *bytes : std::initializer_list<const Bytes *>{&gif, &bmp, &text, &truncated_png, &damaged_tiff}) {
    const DecodeResult result = decode_ldr_image(*bytes, std::nullopt);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, ImageLoadError::Kind::NotSupported);
    EXPECT_EQ(result.error().message().rfind("image is not a supported JPEG, PNG, TIFF, or WEBP: ", 0), 0u)
        << result.error().message();
  }
}

TEST(ImageDecode, JpegWithoutProfileIsSrgbAndUnchanged) {
  const DecodeResult result =
      decode_ldr_image(test::make_jpeg({.width = 8, .height = 8, .samples = solid(64, {200, 100, 50})}), "jpg");
  ASSERT_TRUE(result) << result.error().message();
  EXPECT_EQ(result->profile.name, "sRGB");
  EXPECT_EQ(result->profile.icc, color::srgb_icc_profile());
  // Pixel 27 is row 3, column 3 of the 8 x 8 picture. Without an embedded profile the values must
  // pass through unconverted, within 2 codes of JPEG loss.
  expect_near_pixel(*result, 27, {200, 100, 50, 255}, 2);
}

// The returned profile stays the embedded P3 one, although the pixels have already been converted
// to sRGB. Code that reads the profile must not take it as the colour space of rgba.
TEST(ImageDecode, JpegWithDisplayP3ProfileIsConvertedToSrgb) {
  const Bytes p3 = color::ColorProfile::display_p3().icc;
  const DecodeResult result = decode_ldr_image(
      test::make_jpeg({.width = 8, .height = 8, .samples = solid(64, {60, 170, 90}), .icc = p3}), "jpeg");
  ASSERT_TRUE(result) << result.error().message();
  EXPECT_EQ(result->profile.name, "Embedded JPEG ICC");
  EXPECT_EQ(result->profile.icc, p3);
  const std::vector<float> in{60 / 255.0f, 170 / 255.0f, 90 / 255.0f};
  // The expected colour comes from the project's own transform, so this comparison shows that the
  // decoder applied the profile. The red limit at the end is a separate check: the stored red is
  // 60 and must drop below 50.
  const auto expected = color::transform_rgb_f32_to_srgb(in, color::ColorProfile::display_p3());
  ASSERT_TRUE(expected);
  for (std::size_t i = 0; i < 64; ++i)
    expect_near_pixel(*result, i,
                      {quantize_u8((*expected)[0]), quantize_u8((*expected)[1]), quantize_u8((*expected)[2]), 255}, 3);
  EXPECT_LT(result->rgba[0], 50) << "P3 green is more saturated than sRGB can hold";
}

// On the strict JPEG path a profile that cannot be parsed is an error, not a reason to fall back
// to sRGB. The same kind of junk is tolerated when the file is opened by signature, as a later
// test shows.
TEST(ImageDecode, JpegWithInvalidIccSegmentFailsAsProfileError) {
  const DecodeResult result = decode_ldr_image(
      test::make_jpeg({.width = 2, .height = 2, .samples = solid(4, {1, 2, 3}), .icc = Bytes(200, 0x33)}), "jpg");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "image has an invalid ICC profile: invalid ICC profile");
}

TEST(ImageDecode, JpegWithGreyOrCmykProfileOpensInItsOwnColourSpace) {
  // Grey gamma 1.0 profile: code 128 is linear 0.502, which sRGB encodes ~188.
  const DecodeResult grey = decode_ldr_image(
      test::make_jpeg(
          {.width = 8, .height = 8, .components = 1, .samples = Bytes(64, 128), .icc = test::gray_gamma_profile(1.0)}),
      "jpg");
  ASSERT_TRUE(grey) << grey.error().message();
  expect_near_pixel(*grey, 10, {188, 188, 188, 255}, 3);

  // Adobe-style inverted CMYK: stored 255 - ink. 50 % cyan, no black.
  const DecodeResult cmyk = decode_ldr_image(test::make_jpeg({.width = 8,
                                                              .height = 8,
                                                              .components = 4,
                                                              .samples = solid(64, {127, 255, 255, 255}),
                                                              .icc = test::simple_cmyk_profile()}),
                                             "jpg");
  ASSERT_TRUE(cmyk) << cmyk.error().message();
  EXPECT_EQ(cmyk->profile.name, "Embedded JPEG ICC");
  // Stored cyan 127 means 128 of 255 ink, which leaves about half the red: 128. The other three
  // channels store 255, so they carry no ink, and green and blue stay at 255.
  expect_near_pixel(*cmyk, 5, {128, 255, 255, 255}, 6);

  // A grey JPEG carrying a CMYK profile cannot use it: it opens as sRGB values.
  const DecodeResult mismatch = decode_ldr_image(
      test::make_jpeg(
          {.width = 8, .height = 8, .components = 1, .samples = Bytes(64, 90), .icc = test::simple_cmyk_profile()}),
      "jpg");
  ASSERT_TRUE(mismatch) << mismatch.error().message();
  // The value 90 must come back as 90, which shows that the unusable profile was skipped and did
  // not fail the decode.
  expect_near_pixel(*mismatch, 0, {90, 90, 90, 255}, 2);
}

// Orientations 1 to 4 keep the size at 3 x 2, while 5 to 8 swap it to 2 x 3. In case 6 the first
// output row is source pixels 3 and 0, the left column read from the bottom up.
TEST(ImageDecode, ExifOrientationTurnsTheImageUpright) {
  // 3 × 2 image, pixel numbers: row 0 = 0 1 2, row 1 = 3 4 5.
  struct Case {
    std::uint16_t orientation;
    std::uint32_t width, height;
    std::array<int, 6> order;  // source pixel at each output position
  };
  const Case cases[] = {
      {1, 3, 2, {0, 1, 2, 3, 4, 5}}, {2, 3, 2, {2, 1, 0, 5, 4, 3}}, {3, 3, 2, {5, 4, 3, 2, 1, 0}},
      {4, 3, 2, {3, 4, 5, 0, 1, 2}}, {5, 2, 3, {0, 3, 1, 4, 2, 5}}, {6, 2, 3, {3, 0, 4, 1, 5, 2}},
      {7, 2, 3, {5, 2, 4, 1, 3, 0}}, {8, 2, 3, {2, 5, 1, 4, 0, 3}},
  };
  // Lossless paths (PNG, WebP, TIFF) give exact pixels; a JPEG shows the swap.
  Bytes rgba;
  // Red alone carries the pixel number, as number times 40, so source pixel 3 is recognised by red
  // 120. Green, blue and alpha are constant and are not compared.
  for (int i = 0; i < 6; ++i) rgba.insert(rgba.end(), {std::uint8_t(i * 40), 7, 9, 255});
  const Bytes rgb = numbered_rgb(3, 2);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.orientation);
    const Bytes exif = test::exif_with_orientation(c.orientation, c.orientation % 2 == 0);
    // PNG and WebP carry the orientation in an EXIF block, whereas the TIFF fixture takes it as a
    // field of its own. All three must end in the same pixel order.
    const Bytes files[] = {
        test::make_png({.width = 3, .height = 2, .color_type = 6, .samples = rgba, .exif = exif}),
        test::make_webp(3, 2, rgba, std::nullopt, exif),
        test::make_tiff(
            {.width = 3, .height = 2, .samples_per_pixel = 4, .samples = rgba, .orientation = c.orientation}),
    };
    for (const Bytes &file : files) {
      const DecodeResult result = decode_ldr_image(file, std::nullopt);
      ASSERT_TRUE(result) << result.error().message();
      ASSERT_EQ(result->width, c.width);
      ASSERT_EQ(result->height, c.height);
      for (int i = 0; i < 6; ++i) EXPECT_EQ(result->rgba[i * 4], c.order[i] * 40) << "pixel " << i;
    }
    // Only the size is compared here, because lossy coding of a 3 x 2 picture need not return
    // exact reds. The orientation tag is still shown to work for cases 5 to 8, where the sides
    // swap.
    const DecodeResult jpeg =
        decode_ldr_image(test::make_jpeg({.width = 3, .height = 2, .samples = rgb, .exif = exif}), "jpg");
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->width, c.width);
    EXPECT_EQ(jpeg->height, c.height);
  }
}

TEST(ImageDecode, DamagedExifNeverLeavesItsBufferAndReadsUpright) {
  // The 26 bytes are an 8-byte header, a 2-byte entry count, one 12-byte entry and a 4-byte link
  // to the next directory. That puts the count at offset 8 and the entry's tag at offset 10.
  Bytes exif = test::exif_with_orientation(6);
  exif[8] = 0xff;   // entry count 255 in a 26-byte block,
  exif[10] = 0x13;  // and the one real entry is not the orientation
  const DecodeResult many =
      decode_ldr_image(test::make_jpeg({.width = 3, .height = 2, .samples = numbered_rgb(3, 2), .exif = exif}), "jpg");
  ASSERT_TRUE(many);
  // Orientation 6 would have made the width 2, so 3 shows that the damaged block was ignored while
  // the picture itself still decoded.
  EXPECT_EQ(many->width, 3u);
  Bytes far = test::exif_with_orientation(6);
  far[4] = 0xf0;  // first directory far past the end
  EXPECT_EQ(exif_orientation(far), Orientation::Upright);
  // Three bytes are shorter than the 8-byte header, so the reader has to check the length before
  // it reads the directory offset.
  EXPECT_EQ(exif_orientation(Bytes{'I', 'I', 42}), Orientation::Upright);
  EXPECT_EQ(exif_orientation(test::exif_with_orientation(8, true)), Orientation::Rotate270);
  // Orientation values run from 1 to 8. Anything outside that range, such as 9, counts as upright.
  EXPECT_EQ(exif_orientation(test::exif_with_orientation(9)), Orientation::Upright);
}

// Grey is copied into all three colour channels, a missing alpha becomes 255, and an existing
// alpha is kept as stored. The PNG path is lossless, so the bytes are compared exactly.
TEST(ImageDecode, PngSampleLayoutsBecomeRgba8) {
  const DecodeResult grey =
      decode_ldr_image(test::make_png({.width = 2, .height = 1, .color_type = 0, .samples = {10, 250}}), "png");
  ASSERT_TRUE(grey);
  EXPECT_EQ(Bytes(grey->rgba.begin(), grey->rgba.end()), (Bytes{10, 10, 10, 255, 250, 250, 250, 255}));
  const DecodeResult alpha =
      decode_ldr_image(test::make_png({.width = 1, .height = 1, .color_type = 6, .samples = {1, 2, 3, 77}}), "png");
  ASSERT_TRUE(alpha);
  EXPECT_EQ(Bytes(alpha->rgba.begin(), alpha->rgba.end()), (Bytes{1, 2, 3, 77}));
  // 16-bit samples are scaled to 8 bits: 0x8080 is exactly 128.
  const DecodeResult deep = decode_ldr_image(
      test::make_png(
          {.width = 1, .height = 1, .color_type = 2, .bit_depth = 16, .samples = {0xff, 0xff, 0x80, 0x80, 0x00, 0x00}}),
      std::nullopt);
  ASSERT_TRUE(deep);
  EXPECT_EQ(Bytes(deep->rgba.begin(), deep->rgba.end()), (Bytes{255, 128, 0, 255}));
  EXPECT_EQ(deep->profile.name, "sRGB");
}

TEST(ImageDecode, TiffKeepsStraightAlpha) {
  const Bytes pixel = {200, 100, 20, 128};
  const DecodeResult straight = decode_ldr_image(
      test::make_tiff({.width = 1, .height = 1, .samples_per_pixel = 4, .samples = pixel, .straight_alpha = true}),
      std::nullopt);
  ASSERT_TRUE(straight) << straight.error().message();
  // Premultiplied colour would fail clearly: 200 x 128 / 255 is about 100, far outside the
  // tolerance of 1.
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(straight->rgba[c], pixel[c], 1) << c;
}

// Reversing the two checks would give the "too large" message, which the memory limit test expects
// for the same frame size with no profile.
TEST(ImageDecode, JpegProfileIsJudgedBeforeThePixels) {
  // Bad profile and a frame too large to decode: the profile speaks first.
  Bytes jpeg = test::make_jpeg({.width = 8, .height = 8, .samples = solid(192, {1}), .icc = Bytes(200, 0x33)});
  // Looks for the baseline frame marker FF C0, starting after the two-byte start marker. The
  // profile is filled with 0x33, so it cannot contain that pair by chance. The bound i + 9 keeps
  // the writes up to i + 8 inside the buffer.
  for (std::size_t i = 2; i + 9 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      // After the marker come a 2-byte length and a 1-byte precision, so height starts at i + 5
      // and width at i + 7. Both are big-endian, and EA 60 is 60000.
      jpeg[i + 5] = 0xEA, jpeg[i + 6] = 0x60, jpeg[i + 7] = 0xEA, jpeg[i + 8] = 0x60;
      break;
    }
  const DecodeResult result = decode_ldr_image(jpeg, "jpg");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "image has an invalid ICC profile: invalid ICC profile");
}

// A readable profile is applied in all four containers when the file is opened by signature, and
// the profile's name tells which container it came from. The P3 input colour is the one used in
// the JPEG test above.
TEST(ImageDecode, EmbeddedProfilesOfPngWebpAndTiffAreHonoured) {
  const Bytes p3 = color::ColorProfile::display_p3().icc;
  const Bytes rgba = solid(4, {60, 170, 90, 255});
  const Bytes rgb = solid(4, {60, 170, 90});
  struct Case {
    const char *name;
    Bytes file;
    const char *profile_name;
  };
  const Case cases[] = {
      {"png", test::make_png({.width = 2, .height = 2, .samples = rgb, .icc = p3}), "Embedded PNG ICC"},
      {"webp", test::make_webp(2, 2, rgba, p3, std::nullopt), "Embedded WEBP ICC"},
      {"tiff", test::make_tiff({.width = 2, .height = 2, .samples = rgb, .icc = p3}), "Embedded TIFF ICC"},
      {"jpeg by signature", test::make_jpeg({.width = 2, .height = 2, .samples = rgb, .icc = p3}), "Embedded JPEG ICC"},
  };
  const std::vector<float> in{60 / 255.0f, 170 / 255.0f, 90 / 255.0f};
  const auto expected = color::transform_rgb_f32_to_srgb(in, color::ColorProfile::display_p3());
  ASSERT_TRUE(expected);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const DecodeResult result = decode_ldr_image(c.file, std::nullopt);
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(result->profile.name, c.profile_name);
    // Pixel 3 is the last of the 2 x 2 picture. The tolerance of 3 is there for the JPEG case,
    // which is lossy.
    expect_near_pixel(*result, 3,
                      {quantize_u8((*expected)[0]), quantize_u8((*expected)[1]), quantize_u8((*expected)[2]), 255}, 3);
  }
}

// Here a broken profile costs only the colour conversion, not the picture. The "jpe" extension
// matters: under "jpg" or "jpeg" the file would take the strict path, where a junk profile is an
// error.
TEST(ImageDecode, UnreadableProfileOutsideTheJpegPathOpensAsSrgb) {
  const Bytes rgba = {10, 20, 30, 255};
  // A JPEG whose ICC segment is junk, opened by signature, opens as sRGB.
  const DecodeResult jpeg = decode_ldr_image(
      test::make_jpeg({.width = 8, .height = 8, .samples = solid(64, {10, 20, 30}), .icc = Bytes(300, 1)}), "jpe");
  ASSERT_TRUE(jpeg) << jpeg.error().message();
  EXPECT_EQ(jpeg->profile.name, "sRGB");
  const DecodeResult webp = decode_ldr_image(test::make_webp(1, 1, rgba, Bytes(64, 9), std::nullopt), "webp");
  ASSERT_TRUE(webp) << webp.error().message();
  EXPECT_EQ(webp->profile.name, "sRGB");
  EXPECT_EQ(Bytes(webp->rgba.begin(), webp->rgba.end()), rgba);
}

TEST(ImageDecode, MemoryLimitIsCheckedBeforeAllocating) {
  struct Case {
    std::uint64_t width, height, bytes_per_pixel;
    bool fits;
  };
  // The accepted rows reach exactly 2^29 bytes: 8192 x 16384 x 4 and 8192 x 8192 x 8. One more row
  // or column is refused. Bytes alone do not decide, since 16384 x 16384 x 1 is only 2^28 bytes
  // and is refused too. The last row's product is 2^82, which would wrap to 0 in 64 bits and seem
  // to fit, so the check has to withstand overflow.
  const Case cases[] = {
      {8192, 16384, 4, true},
      {8192, 16385, 4, false},
      {8192, 8192, 8, true},
      {8193, 8192, 8, false},
      {16384, 16384, 1, false},
      {0, 999999999, 4, true},
      {1ull << 40, 1ull << 40, 4, false},
  };
  // A budget far above any of these, so that only the decode limit speaks.
  memory::set_budget(std::uint64_t{1} << 50);
  for (const Case &c : cases)
    EXPECT_EQ(decode_refusal(c.width, c.height, c.bytes_per_pixel).has_value(), !c.fits)
        << c.width << "x" << c.height << "x" << c.bytes_per_pixel;
  memory::set_budget(std::nullopt);

  // A JPEG whose frame header claims 60000 × 60000 pixels fails on the JPEG
  // path without trying to allocate 10 GB.
  Bytes jpeg = test::make_jpeg({.width = 8, .height = 8, .samples = solid(64, {1, 1, 1})});
  for (std::size_t i = 2; i + 9 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = 0xEA, jpeg[i + 6] = 0x60, jpeg[i + 7] = 0xEA, jpeg[i + 8] = 0x60;
      break;
    }
  const DecodeResult huge = decode_ldr_image(jpeg, "jpg");
  ASSERT_FALSE(huge);
  // The estimate works out at 68 bytes per pixel: 3,600,000,000 x 68 is 244.8 GB.
  EXPECT_EQ(huge.error().message(), "image is too large to process here (3600 MP needs about 244.8 GB)");
}

TEST(ImageDecode, AWebpContainerWithoutAPictureFailsBeforeItsCanvasIsAllocated) {
  // "VP8X" announcing 16384 x 16384 (over the decode limit) and no image
  // chunk: the missing picture is reported, not the canvas's size.
  Bytes webp = {'R', 'I', 'F', 'F', 22, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'X', 10, 0, 0, 0, 0, 0, 0, 0};
  // The canvas width and height are stored as 24-bit little-endian values minus one, so FF 3F 00
  // is 16383 and means 16384. These six bytes complete the 10-byte payload and bring the file to
  // 30 bytes, which matches the RIFF size of 22 plus 8.
  for (int i = 0; i < 2; ++i) webp.insert(webp.end(), {0xFF, 0x3F, 0x00});
  const DecodeResult decoded = decode_ldr_image(webp, "webp");
  ASSERT_FALSE(decoded);
  EXPECT_EQ(decoded.error().message(), "image is not a supported JPEG, PNG, TIFF, or WEBP: corrupt WebP bitstream");
}

// Computes the CRC-32 that PNG chunks use, one bit at a time. It starts from all ones and inverts
// the result at the end.
std::uint32_t png_crc(const std::uint8_t *data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // Subtracting the low bit from 0 gives a mask of all ones or all zeros, so the polynomial is
    // mixed in only when the bit shifted out is 1.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Small files that announce `side` x `side` pixels of one colour: a lossless
// WebP, a PNG, a JPEG and a TIFF whose headers were rewritten (the PNG's
// checksum too), as a hostile sender would.
Bytes webp_bomb(std::uint32_t side = 11000) {
  Bytes webp = test::make_webp(8, 8, Bytes(8 * 8 * 4, 200), std::nullopt, std::nullopt);
  const std::string_view tag("VP8L");
  // The size fields begin 9 bytes after the start of the tag: 4 for the tag, 4 for the chunk
  // length and 1 for the lossless signature byte.
  const auto at = std::search(webp.begin(), webp.end(), tag.begin(), tag.end()) - webp.begin() + 9;
  // Width minus one fills bits 0 to 13 and height minus one bits 14 to 27, so side must lie
  // between 1 and 16384. The top four bits, the alpha flag and the version, are kept from the real
  // file so that the header stays valid.
  const std::uint32_t bits = (side - 1) | (side - 1) << 14 | std::uint32_t{webp[at + 3] & 0xF0u} << 24;
  for (int i = 0; i < 4; ++i) webp[at + i] = static_cast<std::uint8_t>(bits >> (8 * i));
  return webp;
}

Bytes png_bomb(std::uint32_t side = 11000) {
  Bytes png = test::make_png({.width = 8, .height = 8, .color_type = 2, .samples = Bytes(8 * 8 * 3, 200)});
  // Signature (8), IHDR length (4), "IHDR" (4), width, height, …, CRC.
  for (std::size_t field : {16u, 20u})
    for (int i = 0; i < 4; ++i) png[field + i] = static_cast<std::uint8_t>(side >> (8 * (3 - i)));
  // The checksum covers the chunk type and its 13 data bytes, 17 bytes from offset 12, and is
  // stored right behind them at offset 29. It must be computed after the size is rewritten, or the
  // file would be rejected as corrupt before its size mattered.
  const std::uint32_t crc = png_crc(png.data() + 12, 17);
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<std::uint8_t>(crc >> (8 * (3 - i)));
  return png;
}

Bytes jpeg_bomb(std::uint16_t side) {
  Bytes jpeg = test::make_jpeg({.width = 8, .height = 8, .samples = solid(64, {1, 1, 1})});
  for (std::size_t i = 2; i + 9 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      // Height and width are written alike, high byte first: 20000 is 0x4E20, stored as 4E 20.
      for (std::size_t at : {i + 5, i + 7}) jpeg[at] = side >> 8, jpeg[at + 1] = side & 0xFF;
      break;
    }
  return jpeg;
}

// Rewrites the width and height entries of a little-endian TIFF's first
// directory (each written as a SHORT or a LONG value).
Bytes tiff_bomb(std::uint16_t side) {
  Bytes tiff = test::make_tiff({.width = 8, .height = 8, .samples = Bytes(8 * 8 * 3, 200)});
  const auto u16 = [&](std::size_t at) { return static_cast<std::uint16_t>(tiff[at] | tiff[at + 1] << 8); };
  // Bytes 4 to 7 of the header give the offset of the first directory. It opens with a 2-byte
  // entry count, followed by entries of 12 bytes each.
  const std::size_t directory = tiff[4] | tiff[5] << 8 | tiff[6] << 16 | std::size_t{tiff[7]} << 24;
  for (std::size_t entry = 0; entry < u16(directory); ++entry) {
    const std::size_t at = directory + 2 + entry * 12;
    // Tags 256 and 257 are the image width and height. The other entries stay as they are.
    if (u16(at) != 256 && u16(at) != 257) continue;
    // The value sits at offset 8 of an entry. Clearing the upper two bytes makes it read the same
    // as a SHORT or a LONG: 20000 becomes 20 4E 00 00.
    tiff[at + 8] = side & 0xFF, tiff[at + 9] = side >> 8, tiff[at + 10] = 0, tiff[at + 11] = 0;
  }
  return tiff;
}

TEST(ImageDecode, EverySizeRefusalNamesTheMegapixelsAndTheMemory) {
  // The machine's own budget: whichever limit refuses, the text is the same.
  struct Case {
    Bytes bytes;
    const char *extension;
    const char *message;
  };
  // The amounts follow from 68 bytes per pixel: 12000 x 12000 is 144 MP, and 144,000,000 x 68 is
  // 9.792 GB, shown as 9.8.
  const Case cases[] = {
      {png_bomb(20000), "png", "image is too large to process here (400 MP needs about 27.2 GB)"},
      {png_bomb(12000), "png", "image is too large to process here (144 MP needs about 9.8 GB)"},
      {webp_bomb(16000), "webp", "image is too large to process here (256 MP needs about 17.4 GB)"},
      {jpeg_bomb(20000), "jpg", "image is too large to process here (400 MP needs about 27.2 GB)"},
      {tiff_bomb(20000), "tif", "image is too large to process here (400 MP needs about 27.2 GB)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    const DecodeResult refused = decode_ldr_image(c.bytes, c.extension);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ImageLoadError::Kind::TooLarge);
    EXPECT_EQ(refused.error().message(), c.message);
  }
}

TEST(ImageDecode, PicturesWhoseRendersWouldNotFitTheMachineAreRefusedBeforeDecoding) {
  // At the default side of 11000 a picture has 121,000,000 pixels, or 484,000,000 bytes as RGBA8.
  // That is below the fixed decode limit of 2^29 bytes, so it takes this 2 GiB budget to refuse
  // it, as the estimate is 8.2 GB.
  memory::set_budget(std::uint64_t{2} << 30);
  for (const auto &[bytes, extension] : {std::pair{webp_bomb(), "webp"}, std::pair{png_bomb(), "png"}}) {
    SCOPED_TRACE(extension);
    const DecodeResult bomb = decode_ldr_image(bytes, extension);
    ASSERT_FALSE(bomb);
    const std::string message = bomb.error().message();
    EXPECT_NE(message.find("image is too large to process here (121 MP needs about 8.2 GB)"), std::string::npos)
        << message;
  }
  // A picture that fits is decoded as ever.
  EXPECT_TRUE(decode_ldr_image(test::make_webp(8, 8, Bytes(8 * 8 * 4, 200), std::nullopt, std::nullopt), "webp"));
  // Clears the override so that later tests do not run under the 2 GiB budget.
  memory::set_budget(std::nullopt);
  EXPECT_GE(memory::budget(), std::uint64_t{1} << 30);
}

}  // namespace
}  // namespace vornel
