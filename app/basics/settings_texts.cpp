/*
 * Formats numbers and states of the settings as display text, keeping no state.
 */
#include "basics/settings_texts.h"

#include <cmath>

namespace vornel::shell {

QString longEdgeLabel(int pixels) {
  return pixels == 0 ? QStringLiteral("Full resolution") : QStringLiteral("%1 px").arg(pixels);
}

// Cuts where qualityReadout rounds: 159.9 reads "159 px", while a quality of 79.5 reads "80".
QString thumbnailSizeReadout(double size) { return QStringLiteral("%1 px").arg(qint64(std::trunc(size))); }

QString qualityReadout(double quality) { return QString::number(std::llround(quality)); }

std::optional<QString> qualityHint(const QString &format) {
  if (format == QLatin1String("jpeg")) return std::nullopt;
  // "png" gives "Quality applies to JPEG only; PNG is lossless."
  return QStringLiteral("Quality applies to JPEG only; ") + format.toUpper() + QStringLiteral(" is lossless.");
}

// The order of the tests matters: a missing setup hides whatever the numbers say, and a negative
// remainder must be caught before it is printed. With 3 remaining and a limit of 0 the text is "3
// of 5 left this month".
QString allowanceText(qint64 remaining, qint64 limit, bool aiNotSetUp) {
  if (aiNotSetUp) return QStringLiteral("Not set up on this computer");
  if (remaining < 0) return QStringLiteral("Available");
  return QStringLiteral("%1 of %2 left this month").arg(remaining).arg(limit >= 1 ? limit : 5);
}

}  // namespace vornel::shell
