#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace vornel::kit {

// A symbol of the icon table set in a font: as tall as the font's pixel size.
double symbolExtent(const QFont &font);

// Draws the named symbol, tinted, centred in `rect` and fitted to it.
void paintSymbol(QPainter &painter, const QRectF &rect, const QString &name, const QColor &tint);

}  // namespace vornel::kit
