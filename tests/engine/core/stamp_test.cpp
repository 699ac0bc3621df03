#include <gtest/gtest.h>

#include "core/stamp.h"
#include "support/image_fixtures.h"

namespace vornel::stamp {
namespace {

using test::Bytes;

// An EXIF TIFF block: IFD0 with an Exif pointer (unless left out), the Exif
// directory with DateTimeOriginal (unless left out).
Bytes exif_with_date(std::string_view date, bool big_endian, bool with_pointer = true, bool with_date = true) {
  Bytes out;
  auto u16 = [&](std::uint16_t v) {
    if (big_endian)
      out.insert(out.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
    else
      out.insert(out.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
  };
  auto u32 = [&](std::uint32_t v) {
    if (big_endian)
      u16(std::uint16_t(v >> 16)), u16(std::uint16_t(v));
    else
      u16(std::uint16_t(v)), u16(std::uint16_t(v >> 16));
  };
  out.insert(out.end(), {std::uint8_t(big_endian ? 'M' : 'I'), std::uint8_t(big_endian ? 'M' : 'I')});
  u16(42);
  u32(8);
  // IFD0 at 8: one entry, then the next-IFD pointer: 8 + 2 + 12 + 4 = 26.
  u16(1);
  u16(with_pointer ? 0x8769 : 0x0110), u16(4), u32(1), u32(26);
  u32(0);
  // Exif IFD at 26: one entry, string at 26 + 18 = 44.
  u16(1);
  u16(with_date ? 0x9003 : 0x9004), u16(2), u32(static_cast<std::uint32_t>(date.size() + 1)), u32(44);
  u32(0);
  out.insert(out.end(), date.begin(), date.end());
  out.push_back(0);
  return out;
}

Bytes jpeg_with(const std::optional<Bytes> &exif) {
  return test::make_jpeg({.width = 8, .height = 8, .samples = Bytes(192, 100), .exif = exif});
}

TEST(StampDate, FormatsExifDates) {
  struct Case {
    const char *exif;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {"2024:03:07 14:22:05", "2024 3 7"},
      {"1999:12:31 23:59:59", "1999 12 31"},
      {"0000:00:00 00:00:00", std::nullopt},
      {"2024:13:01 00:00:00", std::nullopt},
      {"2024:01:32 00:00:00", std::nullopt},
      {"999:01:02 00:00:00", std::nullopt},
      {"2024:+3:07", "2024 3 7"},
      {"abcd:3:7", "abcd 3 7"},
      {"2024:03", std::nullopt},
      {"2024:-3:07", std::nullopt},
      {"2024 03 07", "2024 3 7"},
      {"2024:03:07", "2024 3 7"},
  };
  for (const Case &c : cases) EXPECT_EQ(format_stamp_date(c.exif), c.text) << c.exif;
}

TEST(StampDate, ReadsTheCaptureDateOfJpegs) {
  EXPECT_EQ(jpeg_capture_date_stamp_text(jpeg_with(exif_with_date("2024:03:07 14:22:05", false))), "2024 3 7");
  EXPECT_EQ(jpeg_capture_date_stamp_text(jpeg_with(exif_with_date(" 1999:12:31 23:59:59 ", true))), "1999 12 31");
  EXPECT_EQ(jpeg_capture_date_stamp_text(jpeg_with(std::nullopt)), std::nullopt);
  EXPECT_EQ(jpeg_capture_date_stamp_text(jpeg_with(exif_with_date("2024:03:07", false, false))), std::nullopt);
  EXPECT_EQ(jpeg_capture_date_stamp_text(jpeg_with(exif_with_date("2024:03:07", false, true, false))), std::nullopt);
  EXPECT_EQ(jpeg_capture_date_stamp_text(test::make_png({.width = 1, .height = 1, .samples = {1, 2, 3}})),
            std::nullopt);
}

TEST(StampDate, DamagedExifGivesNoText) {
  Bytes block = exif_with_date("2024:03:07 14:22:05", false);
  Bytes pointer_out = block;
  pointer_out[18] = 0xF0;  // Exif directory far past the end
  EXPECT_EQ(parse_tiff_datetime_original(pointer_out, 0), std::nullopt);
  Bytes value_out = block;
  value_out[39] = 0xF0;  // the date's bytes far past the end
  EXPECT_EQ(parse_tiff_datetime_original(value_out, 0), std::nullopt);
  Bytes count_out = block;
  count_out[26] = 0x30;  // 48 entries in the Exif directory
  EXPECT_EQ(parse_tiff_datetime_original(count_out, 0), std::nullopt);
  EXPECT_EQ(parse_tiff_datetime_original(block, 0), "2024:03:07 14:22:05");
  EXPECT_EQ(parse_tiff_datetime_original(block, block.size() - 3), std::nullopt);
  // A JPEG cut inside its APP1 segment.
  Bytes cut = jpeg_with(block);
  cut.resize(30);
  EXPECT_EQ(jpeg_capture_date_stamp_text(cut), std::nullopt);
}

TEST(StampDraw, LayoutOfA24MegapixelImage) {
  const StampLayout layout = stamp_layout(6000, 4000, "2024 3 7");
  EXPECT_FLOAT_EQ(layout.digit_height, 200);
  EXPECT_FLOAT_EQ(layout.digit_width, 120);
  EXPECT_FLOAT_EQ(layout.thickness, 32);
  EXPECT_FLOAT_EQ(layout.margin, 180);
  EXPECT_FLOAT_EQ(layout.gap, 48);
  EXPECT_FLOAT_EQ(layout.other_advance, 72);
  EXPECT_FLOAT_EQ(layout.text_width, 1200);
  EXPECT_FLOAT_EQ(layout.left, 4620);
  EXPECT_FLOAT_EQ(layout.top, 3620);
  const StampLayout small = stamp_layout(100, 100, "1");
  EXPECT_FLOAT_EQ(small.digit_height, 10);
  EXPECT_FLOAT_EQ(small.thickness, 1.6f);
}

TEST(StampDraw, PaintsDigitsOverTheirShadow) {
  RgbF32Image image = RgbF32Image::blank(200, 200);
  std::fill(image.rgb.begin(), image.rgb.end(), 1.0f);
  const RgbF32Image white = image;
  apply_date_stamp(image, false, "8");
  EXPECT_EQ(image, white);
  apply_date_stamp(image, true, "   ");
  EXPECT_EQ(image, white);
  apply_date_stamp(image, true, "");
  EXPECT_EQ(image, white);

  // "8" on 200 × 200: G 10, D 6, T 1.6, M 9, box at (185, 181), shadow 1 px.
  apply_date_stamp(image, true, "8");
  auto at = [&](std::uint32_t x, std::uint32_t y) { return image.row(y) + x * 3; };
  EXPECT_FLOAT_EQ(at(187, 181)[0], 1.0f);  // segment a, digit colour
  EXPECT_FLOAT_EQ(at(187, 181)[1], 122.0f / 255.0f);
  EXPECT_FLOAT_EQ(at(187, 181)[2], 26.0f / 255.0f);
  EXPECT_FLOAT_EQ(at(187, 191)[1], 0.55f);  // below segment d: shadow only
  EXPECT_FLOAT_EQ(at(188, 188)[1], 1.0f);   // inside the lower loop, clear of every shadow
  EXPECT_FLOAT_EQ(at(150, 150)[0], 1.0f);   // far from the stamp
}

TEST(StampDraw, SegmentsAreClippedToTheImage) {
  RgbF32Image image = RgbF32Image::blank(4, 4);
  // Box at (-1, -1), 12 × 20, strokes 2: a covers columns 1.. of row 0, f
  // column 0 from row 1; opacity above 1 acts as 1.
  draw_digit(image, segments_of_digit(8), {1, 1, 1}, -1, -1, 12, 20, 2, 2.0f);
  draw_digit(image, segments_of_digit(8), {1, 1, 1}, 100, 100, 12, 20, 2, 1.0f);
  EXPECT_FLOAT_EQ(image.row(0)[0], 0.0f);
  EXPECT_FLOAT_EQ(image.row(0)[3], 1.0f);
  EXPECT_FLOAT_EQ(image.row(2)[0], 1.0f);
  RgbF32Image untouched = RgbF32Image::blank(4, 4);
  draw_digit(untouched, segments_of_digit(8), {1, 1, 1}, 0, 0, 4, 4, 1, 0.0f);
  EXPECT_EQ(untouched, RgbF32Image::blank(4, 4));
}

}  // namespace
}  // namespace vornel::stamp
