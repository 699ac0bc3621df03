/*
 * Sizes and paints the icon table's symbols, fitting each to a square.
 */
#include "kit/views/symbol.h"

#include "kit/gui/symbol_icon.h"

#include <QIcon>
#include <QPainter>

namespace vornel::kit {

// pixelSize() is -1 for a font set in points, so the point size stands in.
double symbolExtent(const QFont &font) { return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF(); }

void paintSymbol(QPainter &painter, const QRectF &rect, const QString &name, const QColor &tint) {
  const double side = std::min(rect.width(), rect.height());
  if (side <= 0) return;
  const QRectF square(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
  kit::symbolIcon(name, tint).paint(&painter, square.toAlignedRect());
}

}  // namespace vornel::kit
