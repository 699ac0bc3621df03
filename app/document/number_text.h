#pragma once

#include <QString>

namespace vornel::bridge {

// The shortest digits that read back to the same double: plain decimal from
// 0.0001 up (an integral value keeps ".0": "5500.0"), exponent form below
// ("1e-05", "2.5e-07"); "-0.0", "nan", "inf", "-inf".
QString numberText(double value);

}  // namespace vornel::bridge
