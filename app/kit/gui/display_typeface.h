#pragma once

#include <QString>

namespace vornel::kit {

// The family of the display typeface embedded with the application.
inline const QString displayTypefaceFamily = QStringLiteral("EB Garamond");

// Registers the embedded display typeface with this process. A failure is
// silent: the display font then falls back to the system's serif.
void registerDisplayTypeface();

}  // namespace vornel::kit
