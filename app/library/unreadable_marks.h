#pragma once

// How a photo whose marks cannot be read shows wherever its stars would:
// a warning sign, and words for a tooltip and for assistive technology.
// Shown unmarked instead, the photo would look unrated, and a mark built on
// that would be refused.

#include <QString>

namespace vornel::library {

QString unreadableMarksSymbol();
QString unreadableMarksText();

}  // namespace vornel::library
