/*
 * Defines the log category that the header declares, under the name "render".
 */
#include "document/render_log.h"

namespace vornel::bridge {

Q_LOGGING_CATEGORY(renderLog, "render")

}  // namespace vornel::bridge
