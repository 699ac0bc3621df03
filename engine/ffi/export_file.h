#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/expected.h"
#include "ffi/call_error.h"

namespace vornel::ffi {

// Writes a finished export so that the target is either left as it was or
// holds the whole new file, and a kill leaves nothing else in its folder
// (files::replace_file, through links; an existing target's owner, group,
// mode, extended attributes and access list kept as far as the process
// may). A target that is one of
// `protected_files` (compared by identity, through links) is refused: the
// engine never writes into a photo file. Failures answer the operating
// system's description; missing folders are not created.
Expected<std::uint64_t, CallError> write_export_file(const std::string &path, std::span<const std::uint8_t> bytes,
                                                     const std::vector<std::string> &protected_files);

}  // namespace vornel::ffi
