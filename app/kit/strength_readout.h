#pragma once

#include <QString>

namespace vornel::kit {

// A preset's strength, 0 to 1, as a whole percentage, halves away from zero:
// "88%".
QString strengthReadout(double strength);

}  // namespace vornel::kit
