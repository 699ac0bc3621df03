#pragma once

#include <limits>

namespace vornel::test {

// The values a record must refuse or clean where a number is expected.
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace vornel::test
