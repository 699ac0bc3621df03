/*
 * Shrinks the embedded preview of a raw file to a small JPEG and checks the result from both
 * sides. A synthetic DNG built in memory goes through a decoder client that the fixture has first
 * pointed at its helper program. The JPEG that comes back is decoded again to check size and
 * colour, while its own segments are read to check chroma sampling and quantization. The size
 * arithmetic is tested alone, without the decoder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "core/image_decode.h"
#include "core/rawd.h"
#include "core/thumbnail_jpeg.h"
#include "support/synthetic_dng.h"
#include "support/test_paths.h"

namespace vornel::raw {
namespace {

// The bytes after the first `marker` segment's length, or nothing.
std::span<const std::uint8_t> segment(const std::vector<std::uint8_t> &jpeg, std::uint8_t marker) {
  // Starts at 2 to step over the start-of-image marker. A segment's big-endian length counts its
  // own two bytes but not the marker's, so a length of 17 leaves 15 bytes of content, and the next
  // marker is 2 + 17 bytes on.
  for (std::size_t i = 2; i + 4 <= jpeg.size();) {
    if (jpeg[i] != 0xFF) break;
    const std::size_t length = (std::size_t{jpeg[i + 2]} << 8) | jpeg[i + 3];
    if (jpeg[i + 1] == marker) return std::span(jpeg).subspan(i + 4, length - 2);
    i += 2 + length;
  }
  // Callers assert the size before indexing, so a missing segment fails the test instead of
  // reading out of bounds.
  return {};
}

class RawThumbnail : public ::testing::Test {
 protected:
  // The returned optional holds a value on failure. A fatal failure here keeps the test body from
  // running.
  void SetUp() override { ASSERT_FALSE(decoder_.set_helper_path(test::bin_dir() / "vornel-rawd").has_value()); }

  Expected<ThumbnailJpeg, std::string> thumbnail_of(const test::SyntheticDngOptions &options, std::uint32_t long_edge) {
    return raw_thumbnail_jpeg(test::make_synthetic_dng(options).bytes, long_edge, decoder_);
  }

  rawd::DecoderClient decoder_;
};

TEST(ThumbnailSize, FitsTheLongEdgeKeepingTheAspect) {
  const struct {
    std::uint32_t width, height, edge, out_width, out_height;
  } cases[] = {
      {1600, 1067, 256, 256, 171}, {1067, 1600, 256, 171, 256}, {32, 24, 256, 32, 24}, {400, 300, 0, 400, 300},
      {400, 300, 400, 400, 300},   {1000, 3, 100, 100, 1},      {2, 3000, 10, 1, 10},
  };
  // 1067 × 256 / 1600 = 170.7 gives 171, and 3 × 100 / 1000 = 0.3 is raised to 1. An edge of 0
  // sets no limit, and 32 × 24 is not enlarged.
  for (const auto &c : cases) {
    const ReducedSize size = thumbnail_size(c.width, c.height, c.edge);
    EXPECT_EQ(size.width, c.out_width) << c.width << "x" << c.height << " to " << c.edge;
    EXPECT_EQ(size.height, c.out_height) << c.width << "x" << c.height << " to " << c.edge;
  }
}

TEST_F(RawThumbnail, ScalesTheEmbeddedPreviewIntoAFullChromaQuality75Jpeg) {
  test::SyntheticDngOptions options;
  options.preview_width = 400;
  options.preview_height = 300;
  const auto thumbnail = thumbnail_of(options, 100);
  ASSERT_TRUE(thumbnail) << thumbnail.error();
  EXPECT_EQ(thumbnail->width, 100u);
  EXPECT_EQ(thumbnail->height, 75u);

  const auto decoded = decode_jpeg(thumbnail->jpeg);
  ASSERT_TRUE(decoded) << decoded.error().message();
  EXPECT_EQ(decoded->width, 100u);
  EXPECT_EQ(decoded->height, 75u);
  // Pixel (50, 37), four bytes each; the tolerance of 4 absorbs JPEG loss.
  const std::uint8_t *centre = decoded->rgba.data() + (37 * 100 + 50) * 4;
  EXPECT_NEAR(centre[0], 200, 4);
  EXPECT_NEAR(centre[1], 120, 4);
  EXPECT_NEAR(centre[2], 40, 4);

  // Three components, each sampled 1 × 1.
  const auto frame = segment(thumbnail->jpeg, 0xC0);
  ASSERT_EQ(frame.size(), 6u + 3 * 3);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(frame[6 + c * 3 + 1], 0x11) << "component " << c;
  // The luminance table's first row, in zig-zag positions.
  const auto tables = segment(thumbnail->jpeg, 0xDB);
  // One byte of precision and table number, then 64 entries.
  ASSERT_GE(tables.size(), 65u);
  const int first_row_zigzag[] = {0, 1, 5, 6, 14, 15, 27, 28};
  // Quality 75 halves the standard table with rounding: 16 becomes 8 and 61 becomes 31.
  const int expected[] = {8, 6, 5, 8, 12, 20, 26, 31};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(tables[1 + first_row_zigzag[k]], expected[k]) << k;
}

TEST_F(RawThumbnail, SmallOrUncompressedPreviewsKeepTheirSize) {
  test::SyntheticDngOptions options;
  options.preview_is_jpeg = false;
  const auto thumbnail = thumbnail_of(options, 256);
  ASSERT_TRUE(thumbnail) << thumbnail.error();
  EXPECT_EQ(thumbnail->width, 32u);
  EXPECT_EQ(thumbnail->height, 24u);
  ASSERT_TRUE(decode_jpeg(thumbnail->jpeg));
}

TEST_F(RawThumbnail, FileTheDecoderCannotReadGivesItsMessage) {
  const std::vector<std::uint8_t> junk(512, 0x5A);
  const auto thumbnail = raw_thumbnail_jpeg(junk, 256, decoder_);
  ASSERT_FALSE(thumbnail);
  EXPECT_FALSE(thumbnail.error().empty());
}

}  // namespace
}  // namespace vornel::raw
