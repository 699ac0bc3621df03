#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vornel::ffi {

// Standard Base64 (A–Z, a–z, 0–9, "+", "/") with "=" padding and no line breaks.
std::string base64_encode(std::span<const std::uint8_t> bytes);

// Strict decoding of padded standard Base64 after carriage returns and line
// feeds are removed: the rest must be non-empty and whole groups of four, and
// a group with n "=" must hold exactly 4 − n alphabet characters before its
// first "=". Nothing for anything else.
std::optional<std::vector<std::uint8_t>> base64_decode_lines(std::string_view text);

}  // namespace vornel::ffi
