#pragma once

class QColor;
class QWidget;

namespace vornel::kit {

// Gives a label's or a plain button's text the colour, leaving the rest of
// its palette alone; a colour it already has changes nothing.
void setTextColour(QWidget &widget, const QColor &colour);

}  // namespace vornel::kit
