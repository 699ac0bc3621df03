#include <gtest/gtest.h>

#include <string>

#include "core/edit_cube_lut.h"

namespace vornel::edit {
namespace {

// A size-2 table whose points are numbered 0..7 in file order through the
// red channel, so every texel shows which line it came from.
std::string numbered_cube(const std::string &header, const std::string &line_end = "\n") {
  std::string text = header;
  for (int i = 0; i < 8; ++i) text += std::to_string(i / 7.0) + " 0 1" + line_end;
  return text;
}

TEST(CubeLut, LaysPointsOutAsTheAtlas) {
  auto lut = parse_cube_lut(numbered_cube("LUT_3D_SIZE 2\n"));
  ASSERT_TRUE(lut);
  EXPECT_EQ(lut->size, 2u);
  EXPECT_EQ(lut->amount, 1.0f);
  EXPECT_FALSE(lut->lut_id);
  ASSERT_EQ(lut->data.size(), 32u);
  // The fifth line (red 0, green 0, blue 1) stands at row 0, column 2.
  EXPECT_EQ(lut->data[8], 146);  // round(4/7 × 255)
  EXPECT_EQ(lut->data[9], 0);
  EXPECT_EQ(lut->data[10], 255);
  EXPECT_EQ(lut->data[11], 255);
  // The third line (red 0, green 1, blue 0) starts row 1.
  EXPECT_EQ(lut->data[16], 73);  // round(2/7 × 255)
}

TEST(CubeLut, IgnoresCommentsKeywordsBlankLinesAndLineEnds) {
  const std::string header =
      "# a comment\r\n\r\nTITLE \"look\"\r\n  lut_3d_size\t2  \r\nDOMAIN_MIN 0 0 0\r\nDOMAIN_MAX 1 1 1\r\n"
      "LUT_3D_INPUT_RANGE 0 1\r\n";
  auto lut = parse_cube_lut(numbered_cube(header, " \t\r\n"));
  ASSERT_TRUE(lut);
  EXPECT_EQ(lut->data, parse_cube_lut(numbered_cube("LUT_3D_SIZE 2\n"))->data);
}

TEST(CubeLut, DataLinesTakeTheFirstThreeNumbers) {
  std::string text = "LUT_3D_SIZE 2\n0.5 word 0.25 1 7\n";
  for (int i = 0; i < 7; ++i) text += "2 -1 nan\n";
  auto lut = parse_cube_lut(text);
  ASSERT_TRUE(lut);
  EXPECT_EQ(lut->data[0], 128);
  EXPECT_EQ(lut->data[1], 64);
  EXPECT_EQ(lut->data[2], 255);
  // Above 1 gives 255, below 0 and NaN give 0.
  EXPECT_EQ(lut->data[4], 255);
  EXPECT_EQ(lut->data[5], 0);
  EXPECT_EQ(lut->data[6], 0);
}

TEST(CubeLut, RefusesWhatIsNotAComplete3DTable) {
  const std::string refused[] = {
      numbered_cube(""),               // no size line
      numbered_cube("LUT_3D_SIZE\n"),  // size without a number
      numbered_cube("LUT_3D_SIZE -2\n"),
      numbered_cube("LUT_3D_SIZE 2x\n"),
      numbered_cube("LUT_3D_SIZE 3\n"),                      // too few points
      numbered_cube("LUT_3D_SIZE 2\n") + "1 1 1\n",          // one too many
      numbered_cube("LUT_3D_SIZE 2\n") + "LUT_1D_SIZE 4\n",  // 1D anywhere
      "LUT_3D_SIZE 65\n",
      "LUT_3D_SIZE 1\n0 0 0\n",
  };
  for (std::size_t i = 0; i < std::size(refused); ++i) EXPECT_FALSE(parse_cube_lut(refused[i])) << i;

  // A line with two numbers is no point, so the count falls short.
  std::string short_line = "LUT_3D_SIZE 2\n0 0\n";
  for (int i = 0; i < 7; ++i) short_line += "0 0 0\n";
  EXPECT_FALSE(parse_cube_lut(short_line));
}

TEST(CubeLut, AcceptsTheLargestTable) {
  std::string text = "LUT_3D_SIZE +64\n";
  text.reserve(64 * 64 * 64 * 6);
  for (int i = 0; i < 64 * 64 * 64; ++i) text += "1 0 1\n";
  auto lut = parse_cube_lut(text);
  ASSERT_TRUE(lut);
  EXPECT_EQ(lut->data.size(), 4u * 64 * 64 * 64);
  EXPECT_FALSE(parse_cube_lut(text.substr(0, text.size() - 6)));
}

}  // namespace
}  // namespace vornel::edit
