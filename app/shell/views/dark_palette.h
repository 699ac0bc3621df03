#pragma once

#include <QPalette>

namespace vornel::shell {

// The dark colour scheme every window but Settings is drawn in.
QPalette darkPalette();

}  // namespace vornel::shell
