#pragma once

#include <string>

#include "core/color_error.h"

namespace vornel {

// Why an ordinary image file could not be decoded.
struct ImageLoadError {
  enum class Kind { NotSupported, InvalidProfile };

  Kind kind = Kind::NotSupported;
  std::string detail;  // the codec's message, or the colour error's text

  static ImageLoadError not_supported(std::string codec_message) {
    return {Kind::NotSupported, std::move(codec_message)};
  }
  static ImageLoadError invalid_profile(const color::ColorError& error) {
    return {Kind::InvalidProfile, error.message()};
  }

  // The text the user sees (after the caller's "image decode: ").
  std::string message() const;
};

}  // namespace vornel
