#pragma once

// How a changed readout rolls in, counting up: the characters that differ
// move up one line, the old ones out as they fade and the new ones in from
// below, while the characters that stay the same stand still. Texts of
// different lengths share no places, so every character rolls.

#include <QChar>
#include <QList>
#include <QString>

namespace vornel::develop {

struct RollingGlyph {
  QChar character;
  // Its place in its own text (the new one when `incoming`).
  qsizetype column = 0;
  bool incoming = true;
  // Line heights below its resting line: 0 rests, -1 a line above, 1 below.
  double drop = 0;
  double opacity = 1;

  bool operator==(const RollingGlyph &) const = default;
};

// The glyphs to draw at `progress` (0 before the roll, 1 at its end; clamped)
// of the change from `from` to `to`. Glyphs fully faded are left out, so the
// end shows exactly `to`.
QList<RollingGlyph> rollingGlyphs(const QString &from, const QString &to, double progress);

}  // namespace vornel::develop
