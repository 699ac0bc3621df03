#pragma once

#include <QRectF>

class QPainter;

namespace vornel::kit {

// The ring a control wears while it holds the keyboard focus: a 1 px accent
// line inside its rounded outline.
void paintFocusRing(QPainter &painter, const QRectF &rect, double radius);

}  // namespace vornel::kit
