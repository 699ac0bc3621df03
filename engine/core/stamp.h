#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/export_image.h"

namespace vornel::stamp {

// The stamp text ("2024 3 7") of a JPEG's EXIF capture date, or nothing when
// the bytes are not a JPEG or carry no readable DateTimeOriginal. Reads only
// the header segments, never the compressed image.
std::optional<std::string> jpeg_capture_date_stamp_text(std::span<const std::uint8_t> bytes);

// The DateTimeOriginal text of the EXIF TIFF block whose header starts at
// `tiff_header` inside `bytes`.
std::optional<std::string> parse_tiff_datetime_original(std::span<const std::uint8_t> bytes, std::size_t tiff_header);

// "YYYY:MM:DD ..." as "YYYY M D"; nothing for a year that is not four bytes
// or a month or day out of range.
std::optional<std::string> format_stamp_date(std::string_view exif_date);

// Where the digits of a stamp go on an image of the given size.
struct StampLayout {
  float digit_height = 0;   // G
  float digit_width = 0;    // D
  float thickness = 0;      // T
  float other_advance = 0;  // O, any character that is not a digit
  float gap = 0;            // P, between characters
  float margin = 0;         // M
  float text_width = 0;
  float left = 0;
  float top = 0;
};
StampLayout stamp_layout(std::uint32_t width, std::uint32_t height, std::string_view text);

struct StampColour {
  float r = 0, g = 0, b = 0;
};

// Seven segments a (top) to g (middle), as a lit/unlit mask per digit.
using Segments = std::array<bool, 7>;
Segments segments_of_digit(int digit);

// Paints one digit's lit segments into the box at (left, top), D wide and G
// high, blending with the given opacity (capped at 1; nothing at 0 or below).
void draw_digit(RgbF32Image &image, const Segments &segments, StampColour colour, float left, float top,
                float digit_width, float digit_height, float thickness, float opacity);

// Burns the text into the bottom-right corner in orange seven-segment digits
// over a 45 % black shadow. Only digits are drawn; other characters only take
// their place. Does nothing when off, when the text is empty or the image is.
void apply_date_stamp(RgbF32Image &image, bool on, std::string_view text);
// The same for `part`, the window `where` of a picture of the given size
// read back alone: it gets the stamp's pixels the whole picture would get.
void apply_date_stamp(RgbF32Image &part, bool on, std::string_view text, const ImageWindow &where,
                      std::uint32_t picture_width, std::uint32_t picture_height);

}  // namespace vornel::stamp
