#pragma once

#include <QLoggingCategory>

namespace vornel::bridge {

// The application's one log channel, "render": present, read-back and surface
// lines, and edits that cannot be rendered.
Q_DECLARE_LOGGING_CATEGORY(renderLog)

}  // namespace vornel::bridge
