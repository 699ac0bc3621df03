/*
 * Reduces pictures with a triangle filter and checks sizes, sample values and the streaming form.
 * Whole pictures go through one call, and a reducer takes the same rows in pieces and writes into
 * a buffer its caller owns. The last test ties the two together by demanding identical floats from
 * both.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <vector>

#include "core/triangle_resize.h"

namespace vornel {
namespace {

std::vector<float> reduced(const std::vector<float> &pixels, std::uint32_t width, std::uint32_t height,
                           std::uint32_t new_width, std::uint32_t new_height) {
  // Widened before multiplying, so the sample count is not computed in 32 bits.
  std::vector<float> result(std::size_t{new_width} * new_height * 3);
  triangle_resize_into(pixels, 3, width, height, new_width, new_height, result);
  return result;
}

TEST(TriangleResize, ReducedSizesRoundHalvesAwayFromZero) {
  struct Case {
    std::uint32_t width, height, long_edge, want_width, want_height;
  };
  const Case cases[] = {{4000, 3000, 1600, 1600, 1200},
                        {1601, 10, 1600, 1600, 10},
                        {1600, 900, 1600, 1600, 900},
                        {3000, 4000, 1600, 1200, 1600},
                        {10000, 1, 1600, 1600, 1}};
  // The long edge lands on the limit and the other follows: 10 × 1600 / 1601 = 9.99 gives 10,
  // while 1 × 1600 / 10000 = 0.16 is held at 1.
  for (const auto &c : cases) {
    const ReducedSize size = reduced_size(c.width, c.height, c.long_edge);
    EXPECT_EQ(size.width, c.want_width) << c.width << "x" << c.height;
    EXPECT_EQ(size.height, c.want_height) << c.width << "x" << c.height;
  }
}

TEST(TriangleResize, AveragesAndKeepsFlatAreasFlat) {
  // Two columns of 0 and 200 halve into their mean.
  const std::vector<std::uint8_t> stripes{0, 200, 0, 200};
  EXPECT_EQ(triangle_resize(stripes, 1, 2, 2, 1, 1), std::vector<std::uint8_t>{100});

  const std::vector<float> flat(9 * 7 * 3, 0.25f);
  for (float value : reduced(flat, 9, 7, 4, 3)) EXPECT_FLOAT_EQ(value, 0.25f);

  // Floats keep headroom above 1.
  const std::vector<float> bright(4 * 4 * 3, 3.0f);
  // A clamp to 1 anywhere in the float path would show here.
  EXPECT_FLOAT_EQ(reduced(bright, 4, 4, 2, 2)[0], 3.0f);
}

TEST(TriangleResize, ARampStaysOrderedAfterReduction) {
  std::vector<std::uint8_t> ramp(100);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::uint8_t>(i * 2);
  const auto reduced = triangle_resize(ramp, 1, 100, 1, 10, 1);
  ASSERT_EQ(reduced.size(), 10u);
  for (std::size_t i = 1; i < reduced.size(); ++i) EXPECT_GT(reduced[i], reduced[i - 1]);
  // The ramp steps by 2, so the first ten samples average 9 and the last ten, 180 to 198, average
  // 189. The tolerance leaves room for filter weights that reach beyond those ten.
  EXPECT_NEAR(reduced[0], 9, 2);  // centre of the first ten samples, 0..18
  EXPECT_NEAR(reduced[9], 189, 2);
}

TEST(TriangleResize, RowsFedInPiecesGiveTheSameSamplesAsTheWholePicture) {
  struct Case {
    std::uint32_t width, height, new_width, new_height;
    std::uint32_t piece_rows;  // rows handed over at a time
  };
  // Pieces run from single rows to the whole picture at once, and one case keeps the size
  // unchanged.
  for (const Case &c : {Case{37, 29, 16, 12, 1}, Case{37, 29, 16, 12, 5}, Case{37, 29, 16, 12, 29},
                        Case{64, 200, 30, 47, 7}, Case{10, 10, 10, 10, 3}, Case{12, 90, 5, 2, 64}}) {
    std::vector<float> pixels(std::size_t{c.width} * c.height * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = static_cast<float>((i * 2654435761u) % 1000) / 333.0f - 0.5f;  // noise with headroom and negatives
    const std::vector<float> whole = reduced(pixels, c.width, c.height, c.new_width, c.new_height);

    // The input is never below -0.5, so no average of it can be -1 and a sample left unwritten is
    // sure to differ.
    std::vector<float> streamed(whole.size(), -1.0f);
    TriangleReducer reducer(3, c.width, c.height, c.new_width, c.new_height, streamed);
    const std::size_t row = std::size_t{c.width} * 3;
    for (std::uint32_t y = 0; y < c.height; y += c.piece_rows) {
      // The last piece may be short: 90 rows by 64 arrive as 64 and then 26. No closing call
      // follows, so the output must be complete once the last row is in.
      const std::uint32_t rows = std::min(c.piece_rows, c.height - y);
      reducer.add_rows(std::span<const float>(pixels).subspan(y * row, rows * row));
    }
    // Bit for bit: a streamed reduction replaces the whole one.
    EXPECT_EQ(streamed, whole) << c.width << "x" << c.height << " by " << c.piece_rows;
  }
}

}  // namespace
}  // namespace vornel
