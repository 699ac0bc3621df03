/*
 * Words a failed image load for the user, choosing the prefix by the kind of error.
 */
#include "core/image_load_error.h"

namespace vornel {

std::string ImageLoadError::message() const {
  if (kind == Kind::InvalidProfile) return "image has an invalid ICC profile: " + detail;
  if (kind == Kind::TooLarge) return detail;
  return "image is not a supported JPEG, PNG, TIFF, or WEBP: " + detail;
}

}  // namespace vornel
