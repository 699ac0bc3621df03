/*
 * Draws the focus outline by passing the theme's accent line colour to the shared border stroke.
 */
#include "kit/views/focus_ring.h"

#include "kit/views/chrome_materials.h"
#include "kit/views/theme.h"

namespace vornel::kit {

void paintFocusRing(QPainter &painter, const QRectF &rect, double radius) {
  strokeInsideBorder(painter, rect, radius, Theme::accentLine());
}

}  // namespace vornel::kit
