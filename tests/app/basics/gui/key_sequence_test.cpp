/*
 * Checks how shortcuts are written for display, both those built from a key with modifiers and
 * those held by the command catalog.
 */
#include <gtest/gtest.h>

#include "basics/app_command.h"
#include "basics/gui/key_sequence.h"

#include <QStringList>

namespace vornel::shell {
namespace {

TEST(ShortcutLabel, WrittenTheLinuxWay) {
  using M = ShortcutModifier;
  struct Case {
    Qt::Key key;
    // Command is written Ctrl, Option Alt and Control Meta, so Command with Control on S reads
    // Meta+Ctrl+S.
    ShortcutModifiers modifiers;
    const char *label;
  } cases[] = {
      {Qt::Key_P, M::Command | M::Option, "Ctrl+Alt+P"},
      {Qt::Key_S, M::Command | M::Control, "Meta+Ctrl+S"},
      {Qt::Key_E, {}, "E"},
      {Qt::Key_Z, M::Command | M::Shift, "Ctrl+Shift+Z"},
      {Qt::Key_Left, {}, "Left"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(shortcutLabel(keySequence(c.key, c.modifiers)).toStdString(), c.label);
    // Both ways of building a shortcut must lead to the same label.
    EXPECT_EQ(shortcutLabel(shortcutKey(c.key, c.modifiers)).toStdString(), c.label);
  }
  // An empty sequence gives an empty label.
  EXPECT_EQ(shortcutLabel(QKeySequence()), QString());
}

TEST(ShortcutLabel, ToolCommands) {
  using bridge::EditorDestination;
  EXPECT_EQ(shortcutLabel(CommandCatalog::command(EditorDestination::Presets)->shortcut), QStringLiteral("Ctrl+Alt+P"));
  EXPECT_EQ(shortcutLabel(CommandCatalog::command(EditorDestination::Edit)->shortcut), QStringLiteral("E"));
  EXPECT_EQ(shortcutLabel(CommandCatalog::wbEyedropper().shortcut), QStringLiteral("W"));
}

}  // namespace
}  // namespace vornel::shell
