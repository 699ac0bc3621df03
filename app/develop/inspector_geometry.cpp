/*
 * Converts inspector presentations and widths between stored or dragged values and usable ones,
 * and maps the viewport zoom to a slider position and back. The two zoom functions undo each other
 * between the fit and largest scales, so they must share fitPosition and the same limits on the
 * fit.
 */
#include "develop/inspector_geometry.h"

#include "session/viewport_physics.h"

#include <cmath>

namespace vornel::develop {

QString inspectorPresentationText(InspectorPresentation presentation) {
  return presentation == InspectorPresentation::Floating ? QStringLiteral("floating") : QStringLiteral("docked");
}

std::optional<InspectorPresentation> inspectorPresentationFromText(const QString &text) {
  for (InspectorPresentation presentation : allInspectorPresentations)
    if (inspectorPresentationText(presentation) == text) return presentation;
  return std::nullopt;
}

InspectorPresentation resolveInspectorPresentation(const std::optional<QString> &stored) {
  return stored == QStringLiteral("floating") ? InspectorPresentation::Floating : InspectorPresentation::Docked;
}

namespace InspectorGeometry {

double clampedWidth(double width) { return clamped(width, minWidth, maxWidth); }

double migratedStoredWidth(double stored) {
  // The half-point tolerance absorbs small differences: 264.3 becomes 208, while 300 is kept.
  for (double pinned : {legacyDefaultWidth, minWidth, maxWidth})
    if (std::abs(stored - pinned) < 0.5) return defaultWidth;
  return clampedWidth(stored);
}

// The start is clamped first, so a start beyond a limit responds to the drag at once. From 208, a
// translation of -50 gives 258.
double draggedWidth(double start, double translation) { return clampedWidth(clampedWidth(start) - translation); }

}  // namespace InspectorGeometry

namespace ToolbarZoomMapping {

namespace {
constexpr double fitPosition = 0.08;
constexpr double largestScale = session::ViewportPhysics::maxZoom;
}  // namespace

double normalized(double zoomScale, double fitScale) {
  if (zoomScale <= 0) return 0;
  double fit = std::max(fitScale, session::ViewportPhysics::minZoom);
  double absolute = 0;
  if (fit > largestScale) {
    fit = largestScale;
    absolute = std::max(largestScale, largestScale * zoomScale);
  } else {
    absolute = std::max(fit * zoomScale, fit);
  }
  const double range = std::log(largestScale / fit);
  if (!(range > 0)) return fitPosition;
  // If the largest scale is 16 times the fit, a zoom of 4 gives log 4 / log 16 = 0.5 and position
  // 0.54.
  const double t = std::log(std::min(absolute, largestScale) / fit) / range;
  return t <= 0 ? fitPosition : fitPosition + (1 - fitPosition) * std::min(t, 1.0);
}

double scale(double normalized, double fitScale) {
  if (normalized < fitPosition) return 0;
  const double position = std::min(normalized, 1.0);
  const double fit = clamped(fitScale, session::ViewportPhysics::minZoom, largestScale);
  // The inverse of the logarithm above: with that ratio of 16, position 0.54 gives 16 to the power
  // 0.5, which is 4.
  return std::pow(largestScale / fit, (position - fitPosition) / (1 - fitPosition));
}

}  // namespace ToolbarZoomMapping

}  // namespace vornel::develop
