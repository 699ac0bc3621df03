/*
 * Turns an error's kind into the text for the user, adding the stored read message or float count
 * for the kinds that carry one.
 */
#include "core/color_error.h"

namespace vornel::color {

std::string ColorError::message() const {
  switch (kind) {
    case Kind::Empty: return "ICC profile is empty";
    case Kind::Invalid: return "invalid ICC profile";
    case Kind::Read: return "failed to read ICC profile: " + read_message;
    case Kind::TransformFailed: return "failed to create ICC transform";
    case Kind::PixelCount:
      return "pixel buffer is " + std::to_string(float_count) + " floats, expected a multiple of 3 RGB channels";
  }
  return {};
}

}  // namespace vornel::color
