/*
 * Turns the command catalogue and a set of fixed texts into titled groups of key and label rows.
 * `makeGroups` gathers the tool rows first and then returns them among the literal groups, with
 * `keys` and `pair` composing the key column. `shortcutGroups` runs it on the first call and hands
 * out the same list from then on. The rows are text alone, so editing one changes what is listed
 * and not what a key does.
 */
#include "shell/models/shortcut_sheet.h"

#include "basics/app_command.h"
#include "basics/gui/key_sequence.h"

namespace vornel::shell {

namespace {

// Goes through `shortcutLabel`, so a fixed row is worded by the same function as the catalogue's
// tool rows.
QString keys(Qt::Key key, ShortcutModifiers modifiers) { return shortcutLabel(keySequence(key, modifiers)); }

// Two shortcuts of one row, "A / B", or side by side with `between`.
QString pair(const QString &first, const QString &second, const QString &between = QStringLiteral(" / ")) {
  return first + between + second;
}

QList<ShortcutGroup> makeGroups() {
  const ShortcutModifiers command = ShortcutModifier::Command;
  const ShortcutModifiers commandOption = ShortcutModifier::Command | ShortcutModifier::Option;
  const ShortcutModifiers commandShift = ShortcutModifier::Command | ShortcutModifier::Shift;

  // Filled before the return below, which copies the list into its group; a row appended after
  // that would be lost.
  QList<ShortcutRow> tools;
  // Tool rows follow the catalogue's own order; the two appended after the loop do not come from
  // it and stand last.
  for (const AppCommand &tool : CommandCatalog::all()) tools.append({shortcutLabel(tool.shortcut), tool.title});
  tools.append({QStringLiteral("/"), QStringLiteral("Show / hide filmstrip")});
  tools.append({keys(Qt::Key_K, command), QStringLiteral("Focus the AI command bar")});

  // Groups and rows keep this order in the list. Single keys are written as literals, while
  // combinations with modifiers go through `keys`.
  return {
      {QStringLiteral("Navigation"),
       {{QStringLiteral("G"), QStringLiteral("Library grid")},
        {QStringLiteral("D"), QStringLiteral("Develop the selected photo")},
        {QStringLiteral("← →"), QStringLiteral("Previous / next photo (in Develop)")},
        {pair(keys(Qt::Key_Left, commandOption), keys(Qt::Key_Right, commandOption), QStringLiteral(" ")),
         QStringLiteral("Previous / next photo (any module)")},
        {keys(Qt::Key_S, ShortcutModifier::Control | ShortcutModifier::Command),
         QStringLiteral("Show / hide sidebar")}}},
      {QStringLiteral("Develop tools"), tools},
      {QStringLiteral("Compare & zoom"),
       {{QStringLiteral("\\"), QStringLiteral("Show the before state (hold)")},
        {QStringLiteral("Y"), QStringLiteral("Before / after split")},
        {pair(keys(Qt::Key_0, command), keys(Qt::Key_1, command)), QStringLiteral("Fit in window / actual size")},
        {pair(keys(Qt::Key_Plus, command), keys(Qt::Key_Minus, command)), QStringLiteral("Zoom in / out")},
        {keys(Qt::Key_F, commandOption), QStringLiteral("Canvas only")}}},
      {QStringLiteral("Commands"), {{keys(Qt::Key_P, commandShift), QStringLiteral("Search commands")}}},
      {QStringLiteral("Cull & rate"),
       {{QStringLiteral("P / X / U"), QStringLiteral("Flag pick / reject / unflag")},
        {QStringLiteral("0–5"), QStringLiteral("Set star rating")},
        {keys(Qt::Key_Backspace, command), QStringLiteral("Move photo(s) to Trash")}}},
      {QStringLiteral("Settings & files"),
       {{pair(keys(Qt::Key_C, commandShift), keys(Qt::Key_V, commandShift)),
         QStringLiteral("Copy / paste develop settings")},
        {keys(Qt::Key_V, commandOption), QStringLiteral("Paste from previous photo")},
        {keys(Qt::Key_V, commandOption | ShortcutModifier::Shift), QStringLiteral("Sync with last scope (no sheet)")},
        {keys(Qt::Key_R, commandShift), QStringLiteral("Reset all settings")},
        {pair(keys(Qt::Key_O, command), keys(Qt::Key_O, commandShift)), QStringLiteral("Open photo / add folder")},
        {keys(Qt::Key_E, commandShift), QStringLiteral("Export")},
        {keys(Qt::Key_S, command), QStringLiteral("Save metadata to file")},
        {keys(Qt::Key_R, command), QStringLiteral("Reveal in File Manager")}}},
  };
}

}  // namespace

const QList<ShortcutGroup> &shortcutGroups() {
  // A local static is initialised once, even if threads race to the first call, so the catalogue
  // is read then and not at program start.
  static const QList<ShortcutGroup> groups = makeGroups();
  return groups;
}

}  // namespace vornel::shell
