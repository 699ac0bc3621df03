#pragma once

// The Develop inspector's presentation and widths, and the logarithmic
// mapping between the viewport zoom and the toolbar's zoom slider.

#include <QString>

#include <algorithm>
#include <array>
#include <optional>

namespace vornel::develop {

template <class T>
constexpr T clamped(T value, T low, T high) {
  return std::min(std::max(value, low), high);
}

enum class InspectorPresentation { Docked, Floating };
inline constexpr std::array<InspectorPresentation, 2> allInspectorPresentations{InspectorPresentation::Docked,
                                                                                InspectorPresentation::Floating};
// "docked", "floating": also the stored text.
QString inspectorPresentationText(InspectorPresentation presentation);
std::optional<InspectorPresentation> inspectorPresentationFromText(const QString &text);
// Floating only for exactly "floating"; docked for anything else or nothing.
InspectorPresentation resolveInspectorPresentation(const std::optional<QString> &stored);

namespace InspectorGeometry {
inline constexpr double minWidth = 196;
inline constexpr double maxWidth = 420;
inline constexpr double defaultWidth = 208;
inline constexpr double railWidth = 54;
inline constexpr double dockedMinWidth = minWidth + railWidth;
inline constexpr double dockedDefaultWidth = defaultWidth + railWidth;
inline constexpr double dockedMaxWidth = maxWidth + railWidth;
inline constexpr double legacyDefaultWidth = 264;
inline constexpr int storageVersion = 2;

double clampedWidth(double width);
// A width stored before version 2: one left at the old default or pinned at
// either limit takes the new default.
double migratedStoredWidth(double stored);
// The handle sits on the leading edge: dragging left widens.
double draggedWidth(double start, double translation);
}  // namespace InspectorGeometry

// Object names the layout self-check finds the Develop chrome by.
namespace DevelopAccessibilityIdentifiers {
inline const QString toolRail = QStringLiteral("vornel.develop.toolRail");
}  // namespace DevelopAccessibilityIdentifiers

namespace ToolbarZoomMapping {
// The slider position (0 fit, 0.08…1 from fit size to 800 %) of a zoom
// relative to the fit, with the fit scale in physical pixels per image pixel.
double normalized(double zoomScale, double fitScale);
double scale(double normalized, double fitScale);
}  // namespace ToolbarZoomMapping

}  // namespace vornel::develop
