#pragma once

#include "core/raw_white_balance.h"

namespace vornel::test {

// The XYZ-to-camera matrix of a camera that sees as linear sRGB does, so that
// white-balance results can be checked against known colour temperatures.
inline constexpr raw::Matrix3 kCamXyz{
    {{3.2406F, -1.5372F, -0.4986F}, {-0.9689F, 1.8758F, 0.0415F}, {0.0557F, -0.2040F, 1.0570F}}};

}  // namespace vornel::test
