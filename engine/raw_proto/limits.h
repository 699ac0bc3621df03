#pragma once

#include <cstdint>
#include <optional>

#include "raw_proto/io_result.h"
#include "raw_proto/messages.h"

namespace vornel::raw_proto {

// Ceilings on what a decoder may announce, checked before anything is
// allocated: a broken or hostile decoder must not make the engine reserve
// gigabytes on its word. Each is far above what any camera produces: the
// control message holds metadata and opcode lists, a developed frame of
// 3 GiB is a 500-megapixel photo, and embedded previews are a few megabytes.
inline constexpr std::uint32_t kMaxControlMessageBytes = 64u << 20;
inline constexpr std::uint64_t kMaxDevelopedBytes = 3ull << 30;
inline constexpr std::uint64_t kMaxThumbnailBytes = 256ull << 20;

// The failure for a reply whose announced payload (or, for a developed
// frame, whose width × height × 6) exceeds its ceiling; none when it fits.
std::optional<IoError> payload_ceiling_error(const Response &reply);

}  // namespace vornel::raw_proto
