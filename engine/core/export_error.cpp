/*
 * Words an error by its kind, reading just the fields that kind fills in: 9 floats for a 2x2 image
 * reads "pixel buffer is 9 floats, expected 12 for 2x2 RGB".
 */
#include "core/export_error.h"

namespace vornel {

std::string ExportError::message() const {
  switch (kind) {
    case Kind::ZeroDimensions: return "image has zero dimensions";
    case Kind::WrongBufferSize:
      return "pixel buffer is " + std::to_string(float_count) + " floats, expected " + std::to_string(expected_count) +
             " for " + std::to_string(width) + "x" + std::to_string(height) + " RGB";
    case Kind::EncoderFailed: return "failed to encode image: " + codec_message;
    case Kind::ProfileFailed: return "failed to apply output colour profile: " + color_error.message();
  }
  return {};
}

}  // namespace vornel
