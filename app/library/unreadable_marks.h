#pragma once

// How a photo whose marks cannot be read shows wherever its stars would:
// a warning sign, and words for a tooltip and for assistive technology.
// Shown unmarked instead, the photo would look unrated, and a mark built on
// that would be refused.

#include <QString>

namespace vornel::library {

QString unreadableMarksSymbol();
// Why the marks are not shown: a rewrite in place of the file that holds
// them was cut short, the writer refusing it with `cutShort`
// (bridge::cutShortRewriteOf), in the writer's words for what the user can
// do; else they cannot be read from it.
QString unreadableMarksText(int cutShort = 0);

}  // namespace vornel::library
