#pragma once

#include <string>

#include "core/color_error.h"
#include "core/memory_budget.h"

namespace vornel {

// Why an ordinary image file could not be decoded.
struct ImageLoadError {
  enum class Kind { NotSupported, TooLarge, InvalidProfile };

  Kind kind = Kind::NotSupported;
  std::string detail;  // the codec's message, or the colour error's text

  // A codec's failure: its refusal of the picture's size (which names the
  // megapixels and the memory) or anything else it could not read.
  static ImageLoadError from_codec(std::string codec_message) {
    const Kind kind = memory::is_size_refusal(codec_message) ? Kind::TooLarge : Kind::NotSupported;
    return {kind, std::move(codec_message)};
  }
  static ImageLoadError invalid_profile(const color::ColorError &error) {
    return {Kind::InvalidProfile, error.message()};
  }

  // The text the user sees (after the caller's "image decode: ").
  std::string message() const;
};

}  // namespace vornel
