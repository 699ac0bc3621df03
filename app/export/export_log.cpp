/*
 * Holds the one definition of the category that the header declares.
 */
#include "export/export_log.h"

namespace vornel::exporting {

Q_LOGGING_CATEGORY(exportLog, "export")

}  // namespace vornel::exporting
