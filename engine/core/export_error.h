/*
 * Carries the reason an export failed as a kind plus the details that kind needs. The static
 * factories go through of(), which leaves the details at their defaults, and then fill in the
 * fields belonging to their kind. message() later chooses its text by kind and reads those same
 * fields, so a new kind needs its factory, its fields and its case there to agree.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/color_error.h"

namespace vornel {

// Why an image could not be encoded.
struct ExportError {
  enum class Kind { ZeroDimensions, WrongBufferSize, EncoderFailed, ProfileFailed };

  // A default-constructed error therefore counts as an encoder failure with empty codec text.
  Kind kind = Kind::EncoderFailed;
  std::size_t float_count = 0;     // WrongBufferSize
  std::size_t expected_count = 0;  // WrongBufferSize
  std::uint32_t width = 0;         // WrongBufferSize
  std::uint32_t height = 0;        // WrongBufferSize
  std::string codec_message;       // EncoderFailed
  color::ColorError color_error;   // ProfileFailed

  static ExportError zero_dimensions() { return of(Kind::ZeroDimensions); }
  static ExportError wrong_buffer_size(std::size_t floats, std::size_t expected, std::uint32_t width,
                                       std::uint32_t height) {
    ExportError error = of(Kind::WrongBufferSize);
    error.float_count = floats;
    error.expected_count = expected;
    error.width = width;
    error.height = height;
    return error;
  }
  static ExportError encoder_failed(std::string message) {
    ExportError error = of(Kind::EncoderFailed);
    error.codec_message = std::move(message);
    return error;
  }
  static ExportError profile_failed(color::ColorError cause) {
    ExportError error = of(Kind::ProfileFailed);
    error.color_error = std::move(cause);
    return error;
  }

  // The text the user sees.
  std::string message() const;

 private:
  static ExportError of(Kind kind) {
    ExportError error;
    error.kind = kind;
    return error;
  }
};

}  // namespace vornel
