/*
 * Turns typed text into a version name by trimming it and counting grapheme boundaries up to the
 * limit: 41 plain letters keep their first 40.
 */
#include "session/version_name.h"

#include <QTextBoundaryFinder>

namespace vornel::session {

std::optional<QString> versionName(const QString &typed) {
  const QString trimmed = typed.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, trimmed);
  int kept = 0;
  while (kept < maxVersionNameLength && graphemes.toNextBoundary() >= 0) ++kept;
  if (kept < maxVersionNameLength) return trimmed;
  return trimmed.left(graphemes.position());
}

}  // namespace vornel::session
