#pragma once

#include <QMargins>

class QLayout;
class QVBoxLayout;
class QWidget;

namespace vornel::kit {

// Empties a layout that a panel fills afresh: every widget and nested layout
// in it is deleted at once, with its item.
void deleteLayoutContents(QLayout &layout);

// A vertical layout installed on `widget` with the given margins and gap.
QVBoxLayout *columnOf(QWidget *widget, QMargins margins, int spacing);

}  // namespace vornel::kit
