#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>

class QWidget;

namespace vornel::test {

// A QApplication for the whole program, with the settings store on a
// temporary file (never the user's) and every accessibility switch off.
void ensureWidgetApplication();
void setAccessibility(bool reduceMotion, bool reduceTransparency, bool increaseContrast);

// The widget drawn over what `image` holds, without its window background.
void renderOnto(QWidget &widget, QImage &image);

// The widget drawn into an image at one pixel per point.
QImage grabbed(QWidget &widget);

// Whether two colours differ by at most `tolerance` in each channel (0…255).
bool near(QColor actual, QColor expected, int tolerance = 3);

// `top` composed over an opaque `bottom`.
QColor over(const QColor &top, const QColor &bottom);

}  // namespace vornel::test
