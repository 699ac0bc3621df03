/*
 * Takes the length from the two reply variants with a len field; the other four fall through to 0.
 */
#include "raw_proto/messages.h"

namespace vornel::raw_proto {

std::uint64_t payload_length(const Response &reply) {
  if (const auto *developed = std::get_if<response::Developed>(&reply)) return developed->len;
  if (const auto *thumbnail = std::get_if<response::Thumbnail>(&reply)) return thumbnail->len;
  return 0;
}

}  // namespace vornel::raw_proto
