/*
 * Checks the Base64 encoder and its strict decoder against known strings, then uses the decoder to
 * open up a PNG data URL. The decoder skips line breaks but returns nullopt for malformed text. A
 * failed PNG encode comes back as an error message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/image_decode.h"
#include "ffi/base64.h"
#include "ffi/png_data_url.h"

namespace vornel::ffi {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Base64, EncodesWithPadding) {
  EXPECT_EQ(base64_encode({}), "");
  EXPECT_EQ(base64_encode(bytes_of("f")), "Zg==");
  EXPECT_EQ(base64_encode(bytes_of("fo")), "Zm8=");
  EXPECT_EQ(base64_encode(bytes_of("foo")), "Zm9v");
  EXPECT_EQ(base64_encode(bytes_of("foobar")), "Zm9vYmFy");
  // These two bytes split into the six-bit values 62, 63 and 60, which brings in both symbols
  // outside letters and digits.
  EXPECT_EQ(base64_encode(std::vector<std::uint8_t>{0xfb, 0xff}), "+/8=");
}

TEST(Base64, DecodesStrictlyAcrossLineBreaks) {
  EXPECT_EQ(base64_decode_lines("Zm9v\r\nYmFy"), bytes_of("foobar"));
  EXPECT_EQ(base64_decode_lines("Zg=="), bytes_of("f"));
  EXPECT_EQ(base64_decode_lines("Zm8="), bytes_of("fo"));
  // The refused texts hold no data, have a length that is not a multiple of four, put data after
  // padding, leave a single character in a group (6 bits, less than a byte), or use a foreign
  // character.
  for (const char *bad : {"", "\r\n", "Zm9vYmF", "AB=C", "A===", "Zm9v!mFy", "Z===", "=Zm9"})
    EXPECT_EQ(base64_decode_lines(bad), std::nullopt) << bad;

  // Stepping by 7 modulo 256 reaches each byte value within the first 256 entries. The 300 bytes
  // encode to 400 characters, wrapped as five lines of 76 and one of 20.
  std::vector<std::uint8_t> all(300);
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i * 7);
  std::string wrapped;
  const std::string flat = base64_encode(all);
  for (std::size_t at = 0; at < flat.size(); at += 76) wrapped += flat.substr(at, 76) + "\r\n";
  EXPECT_EQ(base64_decode_lines(wrapped), all);
}

TEST(PngDataUrl, IsAnSrgbPngOfTheImage) {
  RgbF32Image image = RgbF32Image::blank(3, 2);
  image.rgb[0] = 1.0f;
  auto url = png_data_url(image);
  ASSERT_TRUE(url);
  const std::string prefix = "data:image/png;base64,";
  ASSERT_EQ(url->rfind(prefix, 0), 0u);
  const auto png = base64_decode_lines(url->substr(prefix.size()));
  ASSERT_TRUE(png);
  auto decoded = decode_ldr_image(*png, "png");
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 3u);
  EXPECT_EQ(decoded->height, 2u);
  // The source has three values per pixel and the decoded image four, so index 4 is the second
  // pixel's red, which stayed black.
  EXPECT_EQ(decoded->rgba[0], 255);
  EXPECT_EQ(decoded->rgba[4], 0);

  EXPECT_EQ(png_data_url(RgbF32Image::blank(0, 2)).error().message.rfind("encode error: ", 0), 0u);
}

}  // namespace
}  // namespace vornel::ffi
