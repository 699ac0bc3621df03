/*
 * Recolours a widget's text through its palette.
 */
#include "kit/views/text_colour.h"

#include <QPalette>
#include <QWidget>

namespace vornel::kit {

void setTextColour(QWidget &widget, const QColor &colour) {
  QPalette palette = widget.palette();
  // Both roles have to match, since labels draw with WindowText and buttons with ButtonText.
  if (palette.color(QPalette::WindowText) == colour && palette.color(QPalette::ButtonText) == colour) return;
  palette.setColor(QPalette::WindowText, colour);
  palette.setColor(QPalette::ButtonText, colour);
  widget.setPalette(palette);
}

}  // namespace vornel::kit
