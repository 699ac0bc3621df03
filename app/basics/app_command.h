#pragma once

#include "basics/editor_destination.h"

#include <QKeyCombination>
#include <QString>

#include <optional>
#include <span>

namespace vornel::shell {

// A Develop tool command: what the tool rail, the Develop menu and the
// shortcuts window show for it.
struct AppCommand {
  QString id;
  QString title;
  // Symbol name of the icon table.
  QString icon;
  QKeyCombination shortcut;
  // None for the eyedropper.
  std::optional<bridge::EditorDestination> destination;
  bool requiresPhoto = true;

  // Whether it can run, given the id of the photo open in Develop (none
  // without a session or photo).
  bool isEnabled(const std::optional<QString> &openPhotoId) const;
};

namespace CommandCatalog {
// Edit, Crop, Masks, Heal and Presets, in rail order.
std::span<const AppCommand> developTools();
const AppCommand &wbEyedropper();
// The tools followed by the eyedropper.
std::span<const AppCommand> all();
// The first tool showing that destination.
const AppCommand *command(bridge::EditorDestination destination);
}  // namespace CommandCatalog

}  // namespace vornel::shell
