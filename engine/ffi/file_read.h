#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/expected.h"
#include "ffi/call_error.h"

namespace vornel::ffi {

// Whole files above this are refused before anything is read: the engine
// holds a whole photo file in memory while it opens it.
inline constexpr std::uint64_t kMaxWholeFileBytes = std::uint64_t{2} << 30;

// The whole file, or "read error: " with the system's description and
// "(os error N)", or "read error: file too large".
Expected<std::vector<std::uint8_t>, CallError> read_whole_file(const std::string& path);

// "<strerror text> (os error N)".
std::string os_error_text(int error_number);

}  // namespace vornel::ffi
