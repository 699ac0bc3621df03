/*
 * Cuts text at the grapheme boundaries Qt finds: asked for one character, an "e" with a combining
 * accent stays whole.
 */
#include "presets/user_characters.h"

#include <QTextBoundaryFinder>

namespace vornel::presets {

QString firstUserCharacters(const QString &text, qsizetype count) {
  if (count <= 0) return QString();
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype characters = 0;
  while (finder.toNextBoundary() >= 0) {
    if (++characters == count) return text.left(finder.position());
  }
  return text;
}

}  // namespace vornel::presets
