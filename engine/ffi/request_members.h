#pragma once

// Lenient reading of single members of a generic request, for the calls
// whose members fall back to defaults instead of failing the request.

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vornel::ffi {

// The member, or nullptr when it is missing or the request is not an object.
const nlohmann::json *find_member(const nlohmann::json &request, std::string_view key);

// The member's text, or nullptr when it is missing or not a text.
const std::string *text_member(const nlohmann::json &request, std::string_view key);

// A non-negative integer written without fraction or exponent, saturated at
// the 32-bit maximum; anything else gives `fallback`.
std::uint32_t u32_member(const nlohmann::json &request, std::string_view key, std::uint32_t fallback);

}  // namespace vornel::ffi
