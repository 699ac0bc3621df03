/*
 * Lists the departing characters first, then the new text in column order, for one moment of the
 * roll.
 */
#include "develop/rolling_text.h"

#include <algorithm>
#include <cmath>

namespace vornel::develop {

QList<RollingGlyph> rollingGlyphs(const QString &from, const QString &to, double progress) {
  const double p = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 1.0;
  const bool samePlaces = from.size() == to.size();
  // The length test comes first, so neither text is indexed past its end.
  const auto changedAt = [&](qsizetype column) { return !samePlaces || from[column] != to[column]; };
  QList<RollingGlyph> glyphs;
  if (p < 1) {
    for (qsizetype column = 0; column < from.size(); ++column)
      if (changedAt(column)) glyphs.append({from[column], column, false, -p, 1 - p});
  }
  // Rolling "12" to "13" at 0.25 puts the 3 0.75 lines low at opacity 0.25.
  for (qsizetype column = 0; column < to.size(); ++column) {
    if (!changedAt(column))
      glyphs.append({to[column], column, true, 0, 1});
    else if (p > 0)
      glyphs.append({to[column], column, true, 1 - p, p});
  }
  return glyphs;
}

}  // namespace vornel::develop
