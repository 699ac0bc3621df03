/*
 * Builds the fixed table of Develop commands once and hands out views into it. Each lookup returns
 * a span, reference or pointer to that one static vector, so results stay valid and keep the same
 * address while the program runs.
 */
#include "basics/app_command.h"

#include "basics/shortcut_key.h"

#include <vector>

namespace vornel::shell {

using bridge::EditorDestination;

bool AppCommand::isEnabled(const std::optional<QString> &openPhotoId) const {
  // An open photo counts by the presence of its id alone, so an empty but present string still
  // enables the command.
  return !requiresPhoto || openPhotoId.has_value();
}

namespace {

AppCommand tool(EditorDestination destination, const char *id, Qt::Key key, ShortcutModifiers modifiers = {}) {
  return AppCommand{QString::fromLatin1(id),
                    bridge::editorDestinationText(destination),
                    bridge::editorDestinationIcon(destination),
                    shortcutKey(key, modifiers),
                    destination,
                    true};
}

const std::vector<AppCommand> &allCommands() {
  static const std::vector<AppCommand> commands{
      tool(EditorDestination::Edit, "tool.edit", Qt::Key_E),
      tool(EditorDestination::Crop, "tool.crop", Qt::Key_C),
      tool(EditorDestination::Masks, "tool.masks", Qt::Key_M),
      tool(EditorDestination::Heal, "tool.heal", Qt::Key_H),
      tool(EditorDestination::Presets, "tool.presets", Qt::Key_P, ShortcutModifier::Command | ShortcutModifier::Option),
      AppCommand{QStringLiteral("tool.wbEyedropper"), QStringLiteral("White Balance Eyedropper"),
                 QStringLiteral("eyedropper.halffull"), shortcutKey(Qt::Key_W), std::nullopt, true},
  };
  return commands;
}

}  // namespace

// The 5 is the number of rows before the eyedropper. A tool added to the table must go before the
// last row and raise this count, because wbEyedropper() takes whatever row is last.
std::span<const AppCommand> CommandCatalog::developTools() { return std::span(allCommands()).first(5); }

const AppCommand &CommandCatalog::wbEyedropper() { return allCommands().back(); }

std::span<const AppCommand> CommandCatalog::all() { return allCommands(); }

const AppCommand *CommandCatalog::command(EditorDestination destination) {
  // The eyedropper is left out of the search; its empty destination could match none anyway.
  for (const AppCommand &command : developTools()) {
    if (command.destination == destination) return &command;
  }
  return nullptr;
}

}  // namespace vornel::shell
