/*
 * Converts fractions linearly between the two measures, each axis on its own.
 */
#include "session/pixel_centre_grid.h"

namespace vornel::session {

double edgesFromCentres(double centres, int pixels) {
  // In a row of 4, centre 0 becomes 0.5 / 4 = 0.125 and centre 1 becomes 3.5 / 4 = 0.875.
  return pixels > 0 ? (centres * (pixels - 1) + 0.5) / pixels : centres;
}

double centresFromEdges(double edges, int pixels) { return pixels > 1 ? (edges * pixels - 0.5) / (pixels - 1) : edges; }

QPointF edgesFromCentres(QPointF centres, QSize pixels) {
  return {edgesFromCentres(centres.x(), pixels.width()), edgesFromCentres(centres.y(), pixels.height())};
}

QPointF centresFromEdges(QPointF edges, QSize pixels) {
  return {centresFromEdges(edges.x(), pixels.width()), centresFromEdges(edges.y(), pixels.height())};
}

}  // namespace vornel::session
