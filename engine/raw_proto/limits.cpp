#include "raw_proto/limits.h"

#include <string>

namespace vornel::raw_proto {
namespace {

IoError too_large(const char *what, std::uint64_t announced, std::uint64_t ceiling) {
  return IoError{"the RAW decoder announced " + std::string(what) + " of " + std::to_string(announced) +
                 " bytes, more than the " + std::to_string(ceiling) + " allowed"};
}

}  // namespace

std::optional<IoError> payload_ceiling_error(const Response &reply) {
  if (const auto *developed = std::get_if<response::Developed>(&reply)) {
    if (developed->len > kMaxDevelopedBytes) return too_large("a developed frame", developed->len, kMaxDevelopedBytes);
    // Both factors are below 2^32, so the product of the first two fits in
    // 64 bits; the check keeps the multiplication by 6 from wrapping.
    std::uint64_t pixels = std::uint64_t{developed->width} * developed->height;
    if (pixels > kMaxDevelopedBytes / 6)
      return too_large("a developed frame", pixels > UINT64_MAX / 6 ? UINT64_MAX : pixels * 6, kMaxDevelopedBytes);
  } else if (const auto *thumbnail = std::get_if<response::Thumbnail>(&reply)) {
    if (thumbnail->len > kMaxThumbnailBytes) return too_large("a preview image", thumbnail->len, kMaxThumbnailBytes);
  }
  return std::nullopt;
}

}  // namespace vornel::raw_proto
