#pragma once

#include <optional>
#include <string_view>

#include "core/edit_state.h"

namespace vornel::edit {

// Reads the text of a .cube file holding a 3D table with LUT_3D_SIZE 2..64
// into the GPU atlas layout of CreativeLut (amount 1, no cache id). Anything
// else (1D tables, a missing or malformed size, a wrong number of points)
// gives no table; callers word the refusal.
std::optional<CreativeLut> parse_cube_lut(std::string_view text);

// How the calls that take .cube text word a refusal of parse_cube_lut.
inline constexpr std::string_view cube_lut_refusal = "invalid or unsupported .cube LUT (need LUT_3D_SIZE 2..64)";

}  // namespace vornel::edit
