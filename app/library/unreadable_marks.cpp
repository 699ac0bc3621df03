#include "library/unreadable_marks.h"

namespace vornel::library {

QString unreadableMarksSymbol() { return QStringLiteral("exclamationmark.triangle.fill"); }

QString unreadableMarksText() { return QStringLiteral("Its ratings and flags can’t be read from its XMP"); }

}  // namespace vornel::library
