#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.h"
#include "ffi/call_error.h"
#include "gpu/image_allocator.h"

namespace vornel::ffi {

// Whole files above this are refused before anything is read: the engine
// holds a whole photo file in memory while it opens it.
inline constexpr std::uint64_t kMaxWholeFileBytes = std::uint64_t{2} << 30;

// The whole file, or "read error: " with the system's description and
// "(os error N)", "read error: file too large", or "read error: not a regular
// file" for anything else a path can name (a pipe, a device, a folder), which
// is refused without being opened for reading.
Expected<ImageBytes, CallError> read_whole_file(const std::string &path);

// A path from a request text may hold U+0000, which the system would read as
// the end of the path: such a path names some other file, and is refused
// ("invalid path: it holds a NUL character"). None for any other path.
std::optional<CallError> path_refusal(std::string_view path);

// "<strerror text> (os error N)".
std::string os_error_text(int error_number);

}  // namespace vornel::ffi
