/*
 * Picks the tooltip's words by code: zero, or a code for which bridge::refusalText has no words,
 * gives the general sentence about the XMP.
 */
#include "library/unreadable_marks.h"

#include "files/file_contents.h"

namespace vornel::library {

QString unreadableMarksSymbol() { return QStringLiteral("exclamationmark.triangle.fill"); }

QString unreadableMarksText(int cutShort) {
  if (const std::optional<QString> refusal = cutShort ? bridge::refusalText(cutShort) : std::nullopt)
    return QStringLiteral("Its ratings and flags aren’t shown: ") + *refusal;
  return QStringLiteral("Its ratings and flags can’t be read from its XMP");
}

}  // namespace vornel::library
