#pragma once

// What the scope and picker calls measure on a read-back render. Every value
// is limited to 0..1 before it is used.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.h"
#include "core/export_image.h"
#include "core/recipe_map.h"
#include "ffi/call_error.h"

namespace vornel::ffi {

struct FfiHistogram {
  std::vector<std::uint64_t> r;  // 256 levels each
  std::vector<std::uint64_t> g;
  std::vector<std::uint64_t> b;
  std::uint64_t total = 0;
  std::uint64_t shadow_clip = 0;     // all three levels 0
  std::uint64_t highlight_clip = 0;  // all three levels 255
};

template <class F>
void json_fields(F &f, FfiHistogram &h) {
  f.record("FfiHistogram");
  f.field("r", h.r);
  f.field("g", h.g);
  f.field("b", h.b);
  f.field("total", h.total);
  f.field("shadowClip", h.shadow_clip);
  f.field("highlightClip", h.highlight_clip);
}

FfiHistogram histogram(const RgbF32Image &image);

// Column-major density bytes: entry column × levels + level.
struct FfiWaveform {
  std::uint32_t cols = 0;
  std::uint32_t levels = 0;
  std::optional<std::vector<std::uint8_t>> r;  // only the measured channels
  std::optional<std::vector<std::uint8_t>> g;
  std::optional<std::vector<std::uint8_t>> b;
  std::optional<std::vector<std::uint8_t>> luma;
  std::uint64_t total = 0;
  std::uint64_t shadow_clip = 0;
  std::uint64_t highlight_clip = 0;
};

// "cols" 0 → 1, at most 1024, else 256; "levels" within 2..512, else 128;
// mode "luma", "r", "g" or "b" measures that alone, anything else red, green
// and blue. Fails with "empty image".
Expected<FfiWaveform, CallError> waveform(const RgbF32Image &image, std::string_view mode,
                                          std::optional<std::uint32_t> cols, std::optional<std::uint32_t> levels);

// The JSON of a waveform: channels that were not measured are left out.
std::string waveform_json(const FfiWaveform &waveform);

using Rgb = std::array<float, 3>;

// The mean colour of the (2 × radius + 1)² window around the point at
// relative x, y (0..1 from the top left, limited), over the pixels inside
// the image, each mean limited to 0..1. Fails with "empty image".
Expected<Rgb, CallError> window_mean(const RgbF32Image &image, float x, float y, std::uint32_t radius);

inline constexpr std::uint32_t kSampleRadius = 3;  // 7 × 7
inline constexpr std::uint32_t kPickRadius = 5;    // 11 × 11

// The white balance that neutralises the sampled colour: blue over red moves
// the temperature, green over magenta the tint (positive towards magenta).
struct RawWbPick {
  float kelvin = 0;
  float tint = 0;
};
// RAW photos, from the balance the render used; clamped to the RAW ranges.
RawWbPick pick_raw_white_balance(const Rgb &sample, float kelvin, float tint);
// Other photos: the clamped recipe's "temperature" and "tint" moved and
// clamped again.
Recipe pick_recipe_white_balance(const Rgb &sample, const Recipe &clamped_recipe);

}  // namespace vornel::ffi
