/*
 * Turns the tool rail's destinations into their text and symbol names, and text back into a
 * destination. Reading has no table of its own: it runs the writing function over
 * allEditorDestinations, so the two directions cannot drift apart.
 */
#include "basics/editor_destination.h"

namespace vornel::bridge {

QString editorDestinationText(EditorDestination destination) {
  switch (destination) {
    case EditorDestination::Edit: return QStringLiteral("Edit");
    case EditorDestination::Crop: return QStringLiteral("Crop");
    case EditorDestination::Masks: return QStringLiteral("Masks");
    case EditorDestination::Heal: return QStringLiteral("Heal");
    case EditorDestination::Presets: return QStringLiteral("Presets");
  }
  // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
  // when a new destination lacks its case.
  return {};
}

std::optional<EditorDestination> editorDestinationFromText(const QString &text) {
  // A destination left out of the array would still have a text but could never be found by it.
  for (const EditorDestination destination : allEditorDestinations)
    if (editorDestinationText(destination) == text) return destination;
  return std::nullopt;
}

QString editorDestinationIcon(EditorDestination destination) {
  switch (destination) {
    case EditorDestination::Edit: return QStringLiteral("slider.horizontal.3");
    case EditorDestination::Crop: return QStringLiteral("crop");
    case EditorDestination::Masks: return QStringLiteral("circle.dashed");
    case EditorDestination::Heal: return QStringLiteral("bandage");
    case EditorDestination::Presets: return QStringLiteral("swatchpalette");
  }
  return {};
}

}  // namespace vornel::bridge
