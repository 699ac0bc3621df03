#pragma once

#include <QPalette>

namespace vornel::shell {

// The dark colour scheme every window, dialog and menu is drawn in.
QPalette darkPalette();

// Gives the whole application the Fusion style and the dark palette, so that
// windows, the platform's dialogs and menus alike are dark.
void applyDarkLook();

}  // namespace vornel::shell
