#pragma once

#include <cstdint>
#include <optional>

namespace vornel::ffi {

// The margin a fitted frame keeps inside the view: whole pixels, rounded
// half away from zero, never negative; absent or not a number is none.
std::uint32_t present_pad(std::optional<float> pad);

}  // namespace vornel::ffi
