/*
 * Reads gain maps from DNG opcode data and multiplies RGB pixels by the gains interpolated from
 * them. ShadingCorrection::resolve parses the maps, decides which output channels each one scales,
 * and gives up on layouts it cannot assign. Shading then moves a frame pixel into active-area
 * coordinates, finds its grid cell in a map, blends the four surrounding gains and averages the
 * maps listed for a channel. shade_pixel does this for a single pixel, while RowShader computes
 * the column cells up front and reuses them for each row. Both index the maps through
 * channel_maps, so the two must stay in step.
 */
#include "core/shading.h"

#include <algorithm>
#include <cmath>

#include "core/raw_dng_opcodes.h"

namespace vornel::shading {
namespace {

constexpr std::uint32_t kGainMapId = 9;
// The last header field is the four bytes at offset 72, so the gains begin at 76.
constexpr std::uint64_t kGainMapHeaderSize = 76;
// Limits what a file can make the parser allocate: this many floats take 16 MiB.
constexpr std::uint64_t kMaxGains = 4194304;

bool planes_in_range(std::uint32_t n) { return n >= 1 && n <= 4; }

// Returns nothing for parameters that are too short, inconsistent or not finite, so the functions
// below can divide by the spacing and subtract 1 from the point counts without checking again.
std::optional<GainMap> read_gain_map(std::span<const std::uint8_t> p) {
  if (p.size() < kGainMapHeaderSize) return std::nullopt;
  using raw::read_f32_be;
  using raw::read_f64_be;
  using raw::read_u32_be;
  GainMap map;
  map.top = read_u32_be(p, 0);
  map.left = read_u32_be(p, 4);
  map.bottom = read_u32_be(p, 8);
  map.right = read_u32_be(p, 12);
  map.plane = read_u32_be(p, 16);
  map.planes = read_u32_be(p, 20);
  map.row_pitch = read_u32_be(p, 24);
  map.col_pitch = read_u32_be(p, 28);
  map.map_points_v = read_u32_be(p, 32);
  map.map_points_h = read_u32_be(p, 36);
  map.map_spacing_v = read_f64_be(p, 40);
  map.map_spacing_h = read_f64_be(p, 48);
  map.map_origin_v = read_f64_be(p, 56);
  map.map_origin_h = read_f64_be(p, 64);
  map.map_planes = read_u32_be(p, 72);
  // A single row or column of points needs no spacing; files store anything there.
  if (map.map_points_v == 1) {
    map.map_spacing_v = 1.0;
    map.map_origin_v = 0.0;
  }
  if (map.map_points_h == 1) {
    map.map_spacing_h = 1.0;
    map.map_origin_h = 0.0;
  }
  // Written as a negated comparison so that a NaN spacing is rejected along with zero and negative
  // ones.
  if (!(map.map_spacing_v > 0.0) || !(map.map_spacing_h > 0.0)) return std::nullopt;
  if (!std::isfinite(map.map_origin_v) || !std::isfinite(map.map_origin_h)) return std::nullopt;
  if (map.row_pitch == 0 || map.col_pitch == 0 || map.map_points_v == 0 || map.map_points_h == 0) {
    return std::nullopt;
  }
  if (!planes_in_range(map.planes) || !planes_in_range(map.map_planes)) return std::nullopt;
  // 64-bit so that the product of three file values cannot wrap past the checks.
  const std::uint64_t n = std::uint64_t{map.map_points_v} * map.map_points_h * map.map_planes;
  // The gains must be present in full. Bytes beyond them are tolerated.
  if (n > kMaxGains || p.size() < kGainMapHeaderSize + 4 * n) return std::nullopt;
  map.gains.resize(n);
  for (std::uint64_t i = 0; i < n; ++i) {
    const float gain = read_f32_be(p, kGainMapHeaderSize + 4 * i);
    if (!std::isfinite(gain) || gain < 0.0F) return std::nullopt;
    map.gains[i] = gain;
  }
  return map;
}

bool all_unity(const GainMap &map) {
  return std::all_of(map.gains.begin(), map.gains.end(), [](float g) { return g == 1.0F; });
}

// Adds the map's planes to the channels it names (Plane .. Plane + Planes, up to blue).
void attach_by_plane(std::uint32_t index, const GainMap &map, std::array<std::vector<ChannelMap>, 3> &lists) {
  // Plane 1 with 3 planes gives min(4, 3) = 3, so green and blue are attached. A first plane of 3
  // or more attaches nothing. The sum is 64-bit because a plane near the 32-bit limit would
  // otherwise wrap to a small end.
  const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{map.plane} + map.planes, 3);
  for (std::uint64_t c = map.plane; c < end; ++c) {
    // When the map stores fewer planes than it covers, the remaining channels reuse its last one:
    // 3 planes over 1 map plane all read plane 0.
    const auto map_plane = std::min<std::uint64_t>(c - map.plane, map.map_planes - 1);
    lists[c].push_back({index, static_cast<std::uint32_t>(map_plane)});
  }
}

// Converts a relative position to grid units. With origin 0, spacing 0.25 and 5 points, position
// 0.3 gives t = 1.2, so the cell is points 1 and 2 with fraction 0.2.
Cell locate(double position, double origin, double spacing, std::uint32_t points) {
  const double t = (position - origin) / spacing;
  // Positions at or before the first point, and a NaN t, take the default cell, which is the first
  // point alone. The edge gain is therefore held rather than extrapolated.
  if (!(t > 0.0)) return {};
  const std::uint32_t last = points - 1;
  // Compared before converting: a crafted spacing can put t beyond any integer.
  if (t >= static_cast<double>(last)) return {last, last, 0.0F};
  const auto i = static_cast<std::uint32_t>(t);
  return {i, i + 1, static_cast<float>(t - i)};
}

float gain_at(const GainMap &map, std::uint32_t i, std::uint32_t j, std::uint32_t map_plane) {
  // With 5 points across and 3 map planes, row 2, column 1, plane 2 is (2 × 5 + 1) × 3 + 2 = 35.
  // An index past the end yields 1, which leaves the value unchanged.
  const std::uint64_t index = (std::uint64_t{i} * map.map_points_h + j) * map.map_planes + map_plane;
  return index < map.gains.size() ? map.gains[index] : 1.0F;
}

bool has_area(const GainMap &map) { return map.bottom > map.top && map.right > map.left; }

// A map with an area applies only inside it; one without applies everywhere.
bool rows_inside(const GainMap &map, std::uint64_t y) { return !has_area(map) || (y >= map.top && y < map.bottom); }
bool columns_inside(const GainMap &map, std::uint64_t x) { return !has_area(map) || (x >= map.left && x < map.right); }

// Bilinear: blends along the upper and lower grid rows first, then between the two results. A cell
// held at an edge has equal indices and fraction 0, so it returns the stored gain itself.
float interpolate(const GainMap &map, std::uint32_t map_plane, const Cell &row, const Cell &col) {
  const float fv = row.fraction;
  const float fh = col.fraction;
  const float top =
      (1.0F - fh) * gain_at(map, row.i0, col.i0, map_plane) + fh * gain_at(map, row.i0, col.i1, map_plane);
  const float bottom =
      (1.0F - fh) * gain_at(map, row.i1, col.i0, map_plane) + fh * gain_at(map, row.i1, col.i1, map_plane);
  return (1.0F - fv) * top + fv * bottom;
}

// The gain may lift a value up to the channel's clip level, never past it;
// fmin/fmax let the other side win where one is NaN.
float apply_factor(float value, float factor, float cap) { return std::fmin(value * factor, std::fmax(value, cap)); }

Cell row_cell(const ShadingCorrection &c, const GainMap &map, std::uint64_t y) {
  // Samples at the pixel's centre: row 0 of a 100-row active area lies at 0.005. The division
  // relies on resolve having refused a zero size.
  const double v = (static_cast<double>(y) + 0.5) / c.active_size[1];
  return locate(v, map.map_origin_v, map.map_spacing_v, map.map_points_v);
}

Cell column_cell(const ShadingCorrection &c, const GainMap &map, std::uint64_t x) {
  const double u = (static_cast<double>(x) + 0.5) / c.active_size[0];
  return locate(u, map.map_origin_h, map.map_spacing_h, map.map_points_h);
}

}  // namespace

std::vector<GainMap> parse_gain_maps(std::span<const std::uint8_t> opcode_list2) {
  std::vector<GainMap> maps;
  for (const raw::DngOpcode &opcode : raw::dng_opcodes(opcode_list2)) {
    if (opcode.id != kGainMapId) continue;
    // An unusable map is dropped without failing the rest, so later indices count kept maps, not
    // opcodes.
    if (auto map = read_gain_map(opcode.params)) maps.push_back(std::move(*map));
  }
  return maps;
}

std::optional<ShadingCorrection> ShadingCorrection::resolve(std::span<const std::uint8_t> opcode_list2,
                                                            const std::optional<CfaPattern> &cfa,
                                                            std::array<std::uint32_t, 2> crop_origin,
                                                            std::array<std::uint32_t, 2> active_size) {
  if (active_size[0] == 0 || active_size[1] == 0) return std::nullopt;
  ShadingCorrection correction;
  correction.maps = parse_gain_maps(opcode_list2);
  if (correction.maps.empty()) return std::nullopt;
  auto &lists = correction.channel_maps;
  for (std::uint32_t n = 0; n < correction.maps.size(); ++n) {
    const GainMap &map = correction.maps[n];
    // A map of all ones is not attached but stays in the vector, so n remains a valid index for
    // the others.
    if (all_unity(map)) continue;
    if (cfa) {
      // A layout that cannot be assigned rejects the whole correction, not just this map, so a
      // photo is not shaded by only some of its maps.
      if (map.row_pitch != map.col_pitch) return std::nullopt;
      if (map.row_pitch == 2) {
        // The parity of the map's corner tells which CFA cell it covers: top 1 and left 0 give
        // cell 2, the second row's first column.
        const std::uint32_t cell = (map.top % 2) * 2 + (map.left % 2);
        switch ((*cfa)[cell]) {
          case 0: lists[0].push_back({n, 0}); break;
          case 1:
          // Both greens feed the one RGB green channel, where shading takes their mean: gains of
          // 1.2 and 1.4 scale it by 1.3.
          case 3: lists[1].push_back({n, 0}); break;
          case 2: lists[2].push_back({n, 0}); break;
          default: return std::nullopt;
        }
      } else if (map.row_pitch == 1) {
        attach_by_plane(n, map, lists);
      } else {
        return std::nullopt;
      }
    } else {
      if (map.row_pitch != 1 || map.col_pitch != 1) return std::nullopt;
      attach_by_plane(n, map, lists);
    }
  }
  if (std::all_of(lists.begin(), lists.end(), [](const auto &l) { return l.empty(); })) {
    return std::nullopt;
  }
  correction.crop_origin = crop_origin;
  correction.active_size = active_size;
  return correction;
}

void shade_pixel(const ShadingCorrection &correction, std::uint32_t x, std::uint32_t y, std::span<float, 3> rgb,
                 const std::array<float, 3> &cap) {
  // Map areas and grids are defined on the active area, so the crop offset is added first, in 64
  // bits to avoid wrapping.
  const std::uint64_t ax = std::uint64_t{x} + correction.crop_origin[0];
  const std::uint64_t ay = std::uint64_t{y} + correction.crop_origin[1];
  for (int c = 0; c < 3; ++c) {
    const auto &entries = correction.channel_maps[c];
    if (entries.empty()) continue;
    float sum = 0.0F;
    for (const ChannelMap &entry : entries) {
      const GainMap &map = correction.maps[entry.map];
      // A map that does not cover the pixel still counts in the mean, as gain 1: 1.4 inside one
      // map and outside another gives 1.2.
      sum += rows_inside(map, ay) && columns_inside(map, ax)
                 ? interpolate(map, entry.map_plane, row_cell(correction, map, ay), column_cell(correction, map, ax))
                 : 1.0F;
    }
    // With cap 1, 0.8 × 1.5 stops at 1, while a value already at 1.2 stays at 1.2 under the same
    // gain.
    rgb[c] = apply_factor(rgb[c], sum / static_cast<float>(entries.size()), cap[c]);
  }
}

// Keeps a reference to the correction, which must outlive the shader and keep its maps and crop
// unchanged, since the column tables are derived from them here.
RowShader::RowShader(const ShadingCorrection &correction, std::uint32_t width)
    : correction_(correction), width_(width) {
  const std::size_t maps = correction.maps.size();
  columns_.resize(maps * width);
  columns_inside_.resize(maps * width);
  for (std::size_t m = 0; m < maps; ++m) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint64_t ax = std::uint64_t{x} + correction.crop_origin[0];
      columns_[m * width + x] = column_cell(correction, correction.maps[m], ax);
      columns_inside_[m * width + x] = columns_inside(correction.maps[m], ax);
    }
  }
}

// Expects at least width × 3 floats in the row and does not check. Row cells are locals and
// members are only read, so one shader can serve several rows at once.
void RowShader::shade_row(std::uint32_t y, std::span<float> row, const std::array<float, 3> &cap) const {
  const ShadingCorrection &c = correction_;
  const std::uint64_t ay = std::uint64_t{y} + c.crop_origin[1];
  std::vector<Cell> rows(c.maps.size());
  std::vector<std::uint8_t> rows_in(c.maps.size());
  for (std::size_t m = 0; m < c.maps.size(); ++m) {
    rows[m] = row_cell(c, c.maps[m], ay);
    rows_in[m] = rows_inside(c.maps[m], ay);
  }
  for (std::uint32_t x = 0; x < width_; ++x) {
    float *pixel = row.data() + std::size_t{x} * 3;
    for (int ch = 0; ch < 3; ++ch) {
      const auto &entries = c.channel_maps[ch];
      if (entries.empty()) continue;
      float sum = 0.0F;
      for (const ChannelMap &entry : entries) {
        // Same layout as the constructor filled: with width 100, map 2 at x 5 is entry 205.
        const std::size_t column = std::size_t{entry.map} * width_ + x;
        sum += rows_in[entry.map] && columns_inside_[column]
                   ? interpolate(c.maps[entry.map], entry.map_plane, rows[entry.map], columns_[column])
                   : 1.0F;
      }
      pixel[ch] = apply_factor(pixel[ch], sum / static_cast<float>(entries.size()), cap[ch]);
    }
  }
}

}  // namespace vornel::shading
