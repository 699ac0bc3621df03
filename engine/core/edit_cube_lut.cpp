/*
 * Turns .cube text into an RGBA8 atlas in one pass over its lines. Header lines set the size or
 * are skipped, and other lines are scanned for three numbers that become a point. Size and points
 * are gathered independently, so the size line may stand before or after the samples, and the two
 * are checked against each other only once the text ends. The points are then quantised and
 * reordered from file order into atlas order.
 */
#include "core/edit_cube_lut.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/quantize.h"
#include "base/utf8_text.h"

namespace vornel::edit {
namespace {

// A prefix match that upper-cases only the line, so the keyword must be given in upper case.
bool starts_with_upper(std::string_view line, std::string_view keyword) {
  if (line.size() < keyword.size()) return false;
  for (std::size_t i = 0; i < keyword.size(); ++i) {
    char c = line[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != keyword[i]) return false;
  }
  return true;
}

// An unsigned decimal with an optional '+', digits only, within 64 bits.
std::optional<std::uint64_t> parse_size(std::string_view piece) {
  if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
  if (piece.empty()) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  // from_chars stops at the first non-digit, so the end check is what rejects "33x"; overflow past
  // 64 bits comes back in ec.
  if (ec != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
  return value;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return (x | 0x20) == (y | 0x20); });
}

// A number in the usual decimal spellings ("1", "-.5", "2.", "1e-3", "+4"),
// or inf, infinity or nan in any case; anything else is not a number.
std::optional<float> parse_number(std::string_view piece) {
  bool negative = false;
  // The sign comes off first because from_chars accepts no leading '+'; a second sign then fails
  // the digit count below.
  if (!piece.empty() && (piece.front() == '+' || piece.front() == '-')) {
    negative = piece.front() == '-';
    piece.remove_prefix(1);
  }
  const float sign = negative ? -1.0f : 1.0f;
  if (equals_ignoring_case(piece, "inf") || equals_ignoring_case(piece, "infinity"))
    return sign * std::numeric_limits<float>::infinity();
  if (equals_ignoring_case(piece, "nan")) return std::numeric_limits<float>::quiet_NaN();

  std::size_t at = 0, digits = 0;
  while (at < piece.size() && piece[at] >= '0' && piece[at] <= '9') ++at, ++digits;
  if (at < piece.size() && piece[at] == '.') {
    ++at;
    while (at < piece.size() && piece[at] >= '0' && piece[at] <= '9') ++at, ++digits;
  }
  if (digits == 0) return std::nullopt;
  bool exponent_negative = false;
  if (at < piece.size() && (piece[at] == 'e' || piece[at] == 'E')) {
    ++at;
    if (at < piece.size() && (piece[at] == '+' || piece[at] == '-')) exponent_negative = piece[at++] == '-';
    const std::size_t exponent_start = at;
    while (at < piece.size() && piece[at] >= '0' && piece[at] <= '9') ++at;
    if (at == exponent_start) return std::nullopt;
  }
  if (at != piece.size()) return std::nullopt;

  float value = 0;
  auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  (void)end;
  // from_chars leaves value untouched when out of range, so the exponent's sign picks the result:
  // 1e-60 gives 0 and 1e60 infinity.
  if (ec == std::errc::result_out_of_range) value = exponent_negative ? 0.0f : std::numeric_limits<float>::infinity();
  return sign * value;
}

}  // namespace

std::optional<CreativeLut> parse_cube_lut(std::string_view text) {
  std::uint64_t size = 0;
  std::vector<std::array<float, 3>> points;

  std::size_t line_start = 0;
  while (line_start < text.size()) {
    std::size_t line_end = text.find('\n', line_start);
    const std::size_t next = line_end == std::string_view::npos ? text.size() : line_end + 1;
    if (line_end == std::string_view::npos) line_end = text.size();
    std::string_view line = text.substr(line_start, line_end - line_start);
    line_start = next;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    line = text::trim_white_space(line);
    if (line.empty() || line.front() == '#') continue;
    if (starts_with_upper(line, "LUT_3D_SIZE")) {
      const auto pieces = text::split_on_white_space(line);
      if (pieces.size() < 2) return std::nullopt;
      const auto parsed = parse_size(pieces[1]);
      if (!parsed) return std::nullopt;
      size = *parsed;
      // One allocation for the sample lines to come (a 64-point table has
      // 262,144), not a doubling series of fresh pages.
      if (size >= 2 && size <= 64 && points.empty()) points.reserve(size * size * size);
      continue;
    }
    if (starts_with_upper(line, "LUT_1D_SIZE")) return std::nullopt;
    // Skipped before the number scan, since a line such as "DOMAIN_MAX 1 1 1" would otherwise be
    // taken for a sample.
    if (starts_with_upper(line, "TITLE") || starts_with_upper(line, "DOMAIN_") ||
        starts_with_upper(line, "LUT_3D_INPUT_RANGE"))
      continue;

    std::array<float, 3> point{};
    std::size_t found = 0;
    for (auto piece : text::split_on_white_space(line)) {
      const auto value = parse_number(piece);
      // Pieces that are not numbers are passed over, numbers after the third are ignored, and a
      // line with fewer than three adds no point.
      if (!value) continue;
      point[found++] = *value;
      if (found == 3) break;
    }
    if (found == 3) points.push_back(point);
  }

  // The range test comes first so that the cube cannot overflow: at most 64³ = 262,144.
  if (size < 2 || size > 64 || points.size() != size * size * size) return std::nullopt;

  const std::size_t n = size;
  CreativeLut lut;
  lut.size = static_cast<std::uint32_t>(n);
  lut.data.resize(4 * n * n * n);
  for (std::size_t b = 0; b < n; ++b)
    for (std::size_t g = 0; g < n; ++g)
      for (std::size_t r = 0; r < n; ++r) {
        // The points are indexed with red fastest, then green, then blue; the atlas swaps the
        // roles of green and blue. With n = 2, the point r = 1, g = 0, b = 1 is read from index 5
        // and written to texel 3, byte 12.
        const auto &point = points[b * n * n + g * n + r];
        std::uint8_t *texel = &lut.data[4 * (g * n * n + b * n + r)];
        texel[0] = quantize_u8(point[0]);
        texel[1] = quantize_u8(point[1]);
        texel[2] = quantize_u8(point[2]);
        texel[3] = 255;
      }
  return lut;
}

}  // namespace vornel::edit
