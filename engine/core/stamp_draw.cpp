/*
 * Draws a date as seven-segment digits into a float RGB image. stamp_layout derives every size
 * from the picture's shorter side and anchors the text to the bottom-right corner.
 * apply_date_stamp then walks the characters twice, once for the shadow and once for the digits,
 * and draw_digit fills the boxes of the lit segments. Layout and drawing share one character walk
 * and the same advances, so a change to one must be made in the other or the text drifts from its
 * margin.
 */
#include <algorithm>
#include <cmath>

#include "core/stamp.h"

namespace vornel::stamp {
namespace {

constexpr StampColour kDigitColour{1.0f, 122.0f / 255.0f, 26.0f / 255.0f};
constexpr StampColour kShadowColour{0.0f, 0.0f, 0.0f};
constexpr float kShadowOpacity = 0.45f;

bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

// The text's characters (UTF-8 code points) in order; request texts are
// already valid UTF-8.
template <class Visit>
void for_each_character(std::string_view text, Visit visit) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) == 0x80) continue;  // continuation of the previous character
    // Only digits matter to the callers, so a multi-byte character is not decoded: its lead byte
    // is reported once as a placeholder and takes one character's space.
    visit(byte < 0x80 ? static_cast<char32_t>(byte) : U'\uFFFD');
  }
}

struct SegmentBox {
  float left, top, width, height;
};

// Each segment's box relative to the digit's corner, in the order a to g.
std::array<SegmentBox, 7> segment_boxes(float D, float G, float T) {
  // Three bars and two uprights fill the height. With G 100 and T 16 each upright is (100 - 48) /
  // 2 = 26, the lower pair starts at 16 + 42 = 58, and it ends at 84, where the bottom bar begins.
  const float upright = (G - 3 * T) / 2;
  const float lower = T + (G - T) / 2;
  return {{
      {T, 0, D - 2 * T, T},            // a
      {D - T, T, T, upright},          // b
      {D - T, lower, T, upright},      // c
      {T, G - T, D - 2 * T, T},        // d
      {0, lower, T, upright},          // e
      {0, T, T, upright},              // f
      {T, (G - T) / 2, D - 2 * T, T},  // g
  }};
}

// Clamps before converting, because turning a negative or too large float into an unsigned integer
// is undefined.
std::uint32_t first_index(float edge, std::uint32_t limit) {
  return static_cast<std::uint32_t>(std::clamp(std::floor(edge), 0.0f, static_cast<float>(limit)));
}

// One past the last pixel touched. Rounding outwards paints partly covered pixels in full: edges
// 10.4 and 12.2 cover pixels 10 to 12.
std::uint32_t end_index(float edge, std::uint32_t limit) {
  return static_cast<std::uint32_t>(std::clamp(std::ceil(edge), 0.0f, static_cast<float>(limit)));
}

}  // namespace

Segments segments_of_digit(int digit) {
  //                     a      b      c      d      e      f      g
  static constexpr Segments kDigits[10] = {
      {true, true, true, true, true, true, false},      // 0
      {false, true, true, false, false, false, false},  // 1
      {true, true, false, true, true, false, true},     // 2
      {true, true, true, true, false, false, true},     // 3
      {false, true, true, false, false, true, true},    // 4
      {true, false, true, true, false, true, true},     // 5
      {true, false, true, true, true, true, true},      // 6
      {true, true, true, false, false, false, false},   // 7
      {true, true, true, true, true, true, true},       // 8
      {true, true, true, true, false, true, true},      // 9
  };
  // Clamped so that an argument outside 0 to 9 cannot index past the table.
  return kDigits[std::clamp(digit, 0, 9)];
}

// For "2024 3 7" on 1000 × 800, digits are 40 high and 24 wide, other characters take 14.4, the
// gap is 9.6 and the margin 36. The text is 6 × 24 + 2 × 14.4 + 7 × 9.6 = 240 wide, so left is
// 1000 - 36 - 240 = 724.
StampLayout stamp_layout(std::uint32_t width, std::uint32_t height, std::string_view text) {
  StampLayout layout;
  const float s = static_cast<float>(std::min(width, height));
  // The minimum takes over when the shorter side is below 200. On very small pictures the text can
  // then start left of the image, and draw_digit clips it.
  layout.digit_height = std::max(0.05f * s, 10.0f);
  layout.digit_width = 0.6f * layout.digit_height;
  layout.thickness = std::max(0.16f * layout.digit_height, 1.0f);
  layout.other_advance = 0.6f * layout.digit_width;
  layout.gap = 0.4f * layout.digit_width;
  layout.margin = 0.045f * s;
  std::size_t characters = 0;
  for_each_character(text, [&](char32_t c) {
    layout.text_width += is_digit(c) ? layout.digit_width : layout.other_advance;
    ++characters;
  });
  // Gaps lie between characters only. The test also keeps the unsigned subtraction from wrapping
  // for empty text.
  if (characters > 1) layout.text_width += layout.gap * static_cast<float>(characters - 1);
  layout.left = static_cast<float>(width) - layout.margin - layout.text_width;
  layout.top = static_cast<float>(height) - layout.margin - layout.digit_height;
  return layout;
}

void draw_digit(RgbF32Image &image, const Segments &segments, StampColour colour, float left, float top,
                float digit_width, float digit_height, float thickness, float opacity) {
  const float alpha = std::min(opacity, 1.0f);
  // The negated test also turns away a NaN opacity.
  if (!(alpha > 0.0f)) return;
  const float keep = 1.0f - alpha;
  const auto boxes = segment_boxes(digit_width, digit_height, thickness);
  // A stamp covers a few thousand pixels, too few to be worth the thread pool.
  for (std::size_t s = 0; s < boxes.size(); ++s) {
    const SegmentBox &box = boxes[s];
    // Boxes lose their width or height when the thickness is large for the digit, for example when
    // 2 × T reaches D.
    if (!segments[s] || box.width <= 0 || box.height <= 0) continue;
    const float x = left + box.left;
    const float y = top + box.top;
    const std::uint32_t x_begin = first_index(x, image.width);
    const std::uint32_t x_end = end_index(x + box.width, image.width);
    const std::uint32_t y_begin = first_index(y, image.height);
    const std::uint32_t y_end = end_index(y + box.height, image.height);
    for (std::uint32_t row = y_begin; row < y_end; ++row) {
      float *pixel = image.row(row) + std::size_t{x_begin} * 3;
      for (std::uint32_t column = x_begin; column < x_end; ++column, pixel += 3) {
        pixel[0] = pixel[0] * keep + colour.r * alpha;
        pixel[1] = pixel[1] * keep + colour.g * alpha;
        pixel[2] = pixel[2] * keep + colour.b * alpha;
      }
    }
  }
}

void apply_date_stamp(RgbF32Image &image, bool on, std::string_view text) {
  apply_date_stamp(image, on, text, ImageWindow::whole(image.width, image.height), image.width, image.height);
}

void apply_date_stamp(RgbF32Image &part, bool on, std::string_view text, const ImageWindow &where,
                      std::uint32_t picture_width, std::uint32_t picture_height) {
  if (!on || text.empty() || part.width == 0 || part.height == 0) return;
  // Laid out from the whole picture's size, not the part's, so that separately stamped windows
  // agree on where the digits are.
  const StampLayout layout = stamp_layout(picture_width, picture_height, text);
  const float shadow_shift = std::max(0.2f * layout.thickness, 1.0f);
  // The part's own pixels: the picture's moved by its corner.
  const float left = layout.left - static_cast<float>(where.x);
  // A digit at 724 in the picture lands at 124 in a window starting at 600. Results may be
  // negative or beyond the part, and draw_digit clips them.
  const float top = layout.top - static_cast<float>(where.y);
  auto draw_pass = [&](StampColour colour, float opacity, float shift) {
    // Each pass starts again from the left edge. The shift moves only the drawing, not the
    // advance.
    float x = left;
    for_each_character(text, [&](char32_t c) {
      if (is_digit(c)) {
        draw_digit(part, segments_of_digit(static_cast<int>(c - U'0')), colour, x + shift, top + shift,
                   layout.digit_width, layout.digit_height, layout.thickness, opacity);
        x += layout.digit_width;
      } else {
        x += layout.other_advance;
      }
      x += layout.gap;
    });
  };
  // The shadow must come first: the digits are fully opaque and cover it where they overlap,
  // leaving it visible only along the offset edges.
  draw_pass(kShadowColour, kShadowOpacity, shadow_shift);
  draw_pass(kDigitColour, 1.0f, 0.0f);
}

}  // namespace vornel::stamp
