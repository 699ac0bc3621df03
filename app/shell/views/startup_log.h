#pragma once

#include <QLoggingCategory>

namespace vornel::shell {

// "startup": when the main window is first on screen (info, off by default).
Q_DECLARE_LOGGING_CATEGORY(startupLog)

}  // namespace vornel::shell
