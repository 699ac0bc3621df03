/*
 * Defines the startup category, which by default passes warnings and above.
 */
#include "shell/views/startup_log.h"

namespace vornel::shell {

Q_LOGGING_CATEGORY(startupLog, "startup", QtWarningMsg)

}  // namespace vornel::shell
