#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vornel::shading {

// One DNG GainMap opcode. Area and pitches are in pixels of the active area;
// spacing and origin are fractions of its height (V) and width (H).
struct GainMap {
  std::uint32_t top = 0;
  std::uint32_t left = 0;
  std::uint32_t bottom = 0;
  std::uint32_t right = 0;
  std::uint32_t plane = 0;
  std::uint32_t planes = 0;
  std::uint32_t row_pitch = 0;
  std::uint32_t col_pitch = 0;
  std::uint32_t map_points_v = 0;
  std::uint32_t map_points_h = 0;
  double map_spacing_v = 0.0;
  double map_spacing_h = 0.0;
  double map_origin_v = 0.0;
  double map_origin_h = 0.0;
  std::uint32_t map_planes = 0;
  // Plane fastest, then horizontal, then vertical.
  std::vector<float> gains;
};

// A map plane that scales one output channel.
struct ChannelMap {
  std::uint32_t map = 0;  // index into ShadingCorrection::maps
  std::uint32_t map_plane = 0;
};

// Colour of each 2 × 2 CFA cell (row 0 col 0, row 0 col 1, row 1 col 0,
// row 1 col 1): 0 red, 1 green, 2 blue, 3 second green.
using CfaPattern = std::array<std::uint8_t, 4>;

// The lens shading of one photo, applied to demosaiced RGB.
struct ShadingCorrection {
  std::vector<GainMap> maps;
  std::array<std::vector<ChannelMap>, 3> channel_maps;  // red, green, blue
  std::array<std::uint32_t, 2> crop_origin{};           // x, y of the frame in the active area
  std::array<std::uint32_t, 2> active_size{};           // width, height

  // The correction a photo's OpcodeList2 describes, or none when it has no
  // gain maps that matter or lays them out in a way RGB cannot express.
  static std::optional<ShadingCorrection> resolve(std::span<const std::uint8_t> opcode_list2,
                                                  const std::optional<CfaPattern> &cfa,
                                                  std::array<std::uint32_t, 2> crop_origin,
                                                  std::array<std::uint32_t, 2> active_size);
};

// The usable GainMap opcodes of an OpcodeList2, in order.
std::vector<GainMap> parse_gain_maps(std::span<const std::uint8_t> opcode_list2);

// Shades the pixel at column x, row y of the delivered frame in place. `cap`
// is each channel's clip level: a gain may lift a value up to it, never past.
void shade_pixel(const ShadingCorrection &correction, std::uint32_t x, std::uint32_t y, std::span<float, 3> rgb,
                 const std::array<float, 3> &cap);

// Where a position falls in a map's grid along one axis: the two grid
// indices around it and the fraction between them.
struct Cell {
  std::uint32_t i0 = 0;
  std::uint32_t i1 = 0;
  float fraction = 0.0F;
};

// Shades whole rows of a frame exactly as shade_pixel does, with each
// column's grid cells found once for the frame and each row's once per row.
class RowShader {
 public:
  RowShader(const ShadingCorrection &correction, std::uint32_t width);

  // Row y of the delivered frame: `width` RGB triples, changed in place.
  void shade_row(std::uint32_t y, std::span<float> row, const std::array<float, 3> &cap) const;

 private:
  const ShadingCorrection &correction_;
  std::uint32_t width_;
  std::vector<Cell> columns_;                 // map-major: map × width + x
  std::vector<std::uint8_t> columns_inside_;  // likewise
};

}  // namespace vornel::shading
