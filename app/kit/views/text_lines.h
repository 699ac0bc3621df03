#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace vornel::kit {

// `text` wrapped at `width` into at most `maxLines` lines, the last one
// elided with "…" when the text goes on.
QStringList wrappedLines(const QString &text, const QFont &font, double width, int maxLines);

}  // namespace vornel::kit
