#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/color_error.h"
#include "base/expected.h"

namespace vornel::color {

using IccBytes = std::vector<std::uint8_t>;

// A named ICC profile. Every profile made here holds bytes that Little CMS
// opens; only the bytes are kept, never a Little CMS handle.
struct ColorProfile {
  std::string name;
  IccBytes icc;

  // Refuses empty bytes and bytes Little CMS cannot open.
  static Expected<ColorProfile, ColorError> from_icc(std::string name, IccBytes icc);

  static ColorProfile srgb();
  static ColorProfile display_p3();
  static ColorProfile adobe_rgb();
  static ColorProfile prophoto_rgb();

  bool operator==(const ColorProfile &) const = default;
};

// What a profile's pixels are made of, as far as decoding cares.
enum class ProfileSpace { Rgb, Gray, Cmyk, Other };

// The colour space a profile declares; Other when the bytes do not open.
ProfileSpace profile_space(const ColorProfile &profile);

struct Chromaticity {
  double x = 0;
  double y = 0;
};

struct RgbPrimaries {
  Chromaticity red;
  Chromaticity green;
  Chromaticity blue;
};

// Parameters of the tone curve shared by the three channels of a built profile.
struct ToneCurve {
  enum class Kind { Gamma, SrgbParametric } kind = Kind::Gamma;
  double gamma = 1.0;
};

// A matrix/curve RGB profile serialised by Little CMS, with `description`
// as the name other programs show for it.
IccBytes build_rgb_icc(const std::string &description, Chromaticity white, const RgbPrimaries &primaries,
                       ToneCurve curve);

// Little CMS's own sRGB profile, serialised; the reference every decoded
// image's pixels are converted to.
const IccBytes &srgb_icc_profile();

// Whether `icc` is that sRGB profile as some run of this engine serialised
// it: the same bytes apart from the header's creation time and profile id.
// Every export embeds it with the time of its run, and converting between
// two such profiles changes no 8-bit value, so photos carrying one are
// taken as they are.
bool is_builtin_srgb(const IccBytes &icc);

// The profile carried by the bytes, or the built-in sRGB profile (named "sRGB")
// when there are none. Bytes that are present but unreadable are refused.
Expected<ColorProfile, ColorError> profile_from_icc_or_srgb(std::string name, const std::optional<IccBytes> &icc);

}  // namespace vornel::color
