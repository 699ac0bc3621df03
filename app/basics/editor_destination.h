#pragma once

#include <QString>

#include <array>
#include <optional>

namespace vornel::bridge {

// The places of the Develop workspace's tool rail.
enum class EditorDestination { Edit, Crop, Masks, Heal, Presets };

inline constexpr std::array<EditorDestination, 5> allEditorDestinations{
    EditorDestination::Edit, EditorDestination::Crop, EditorDestination::Masks, EditorDestination::Heal,
    EditorDestination::Presets};
// The destinations that are tools: all but Presets, in rail order.
inline constexpr std::array<EditorDestination, 4> editorTools{EditorDestination::Edit, EditorDestination::Crop,
                                                              EditorDestination::Masks, EditorDestination::Heal};

// "Edit", "Crop", "Masks", "Heal", "Presets": also the destination's id.
QString editorDestinationText(EditorDestination destination);
// Exact, case-sensitive.
std::optional<EditorDestination> editorDestinationFromText(const QString &text);
// The symbol name shown on the rail.
QString editorDestinationIcon(EditorDestination destination);
inline bool isTool(EditorDestination destination) { return destination != EditorDestination::Presets; }

}  // namespace vornel::bridge
