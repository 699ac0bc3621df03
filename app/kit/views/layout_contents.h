#pragma once

class QLayout;

namespace vornel::kit {

// Empties a layout that a panel fills afresh: every widget and nested layout
// in it is deleted at once, with its item.
void deleteLayoutContents(QLayout &layout);

}  // namespace vornel::kit
