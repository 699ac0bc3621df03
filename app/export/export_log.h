#pragma once

#include <QLoggingCategory>

namespace vornel::exporting {

// "export": what an export did that the user is not told, such as a metadata
// rewrite that left a file as the engine wrote it.
Q_DECLARE_LOGGING_CATEGORY(exportLog)

}  // namespace vornel::exporting
