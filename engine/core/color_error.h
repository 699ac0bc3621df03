#pragma once

#include <cstddef>
#include <string>

namespace vornel::color {

// Why a profile could not be made or a conversion could not run.
struct ColorError {
  enum class Kind { Empty, Invalid, Read, TransformFailed, PixelCount };

  Kind kind = Kind::Invalid;
  std::string read_message;     // Read: what failed while reading profile data
  std::size_t float_count = 0;  // PixelCount: the offending buffer length

  static ColorError empty() { return {Kind::Empty, {}, 0}; }
  static ColorError invalid() { return {Kind::Invalid, {}, 0}; }
  static ColorError read(std::string message) { return {Kind::Read, std::move(message), 0}; }
  static ColorError transform_failed() { return {Kind::TransformFailed, {}, 0}; }
  static ColorError pixel_count(std::size_t count) { return {Kind::PixelCount, {}, count}; }

  // The text the user sees.
  std::string message() const;
};

}  // namespace vornel::color
