/*
 * Pins down the shell's shortcut list: the titles and order of its groups, the key text of the
 * rows and a few labels. Both tests flatten a group to its key strings, so a mismatch prints the
 * whole row order. The develop group is also measured against the command catalogue.
 */
#include <gtest/gtest.h>

#include "basics/app_command.h"
#include "shell/models/shortcut_sheet.h"

namespace vornel::shell {
namespace {

QStringList keysOf(const ShortcutGroup &group) {
  QStringList keys;
  for (const ShortcutRow &row : group.rows) keys.append(row.keys);
  return keys;
}

TEST(ShortcutSheet, GroupsInOrderWithTheDesktopsKeyNames) {
  const QList<ShortcutGroup> &groups = shortcutGroups();
  QStringList titles;
  for (const ShortcutGroup &group : groups) titles.append(group.title);
  EXPECT_EQ(titles, (QStringList{"Navigation", "Develop tools", "Compare & zoom", "Commands", "Cull & rate",
                                 "Settings & files"}));
  // Stops the test on a wrong count, because the lines below index up to groups[5].
  ASSERT_EQ(groups.size(), 6);
  EXPECT_EQ(keysOf(groups[0]), (QStringList{"G", "D", "← →", "Ctrl+Alt+Left Ctrl+Alt+Right", "Meta+Ctrl+S"}));
  EXPECT_EQ(keysOf(groups[2]), (QStringList{"\\", "Y", "Ctrl+0 / Ctrl+1", "Ctrl++ / Ctrl+-", "Ctrl+Alt+F"}));
  EXPECT_EQ(keysOf(groups[3]), QStringList{"Ctrl+Shift+P"});
  EXPECT_EQ(keysOf(groups[4]), (QStringList{"P / X / U", "0–5", "Ctrl+Backspace"}));
  EXPECT_EQ(keysOf(groups[5]),
            (QStringList{"Ctrl+Shift+C / Ctrl+Shift+V", "Ctrl+Alt+V", "Ctrl+Alt+Shift+V", "Ctrl+Shift+R",
                         "Ctrl+O / Ctrl+Shift+O", "Ctrl+Shift+E", "Ctrl+S", "Ctrl+R"}));
  EXPECT_EQ(groups[5].rows.last().label, "Reveal in File Manager");
}

// The tools come from the catalogue, so a new tool is listed without a
// change here: before the filmstrip and AI rows.
TEST(ShortcutSheet, DevelopToolsFollowTheCatalogue) {
  const ShortcutGroup &tools = shortcutGroups()[1];
  const auto catalogue = CommandCatalog::all();
  // The two extra rows are the filmstrip toggle and the AI command bar. Eight keys are expected
  // below, so the catalogue must hold six commands; a seventh passes this check but needs its key
  // added there.
  ASSERT_EQ(tools.rows.size(), qsizetype(catalogue.size()) + 2);
  EXPECT_EQ(keysOf(tools), (QStringList{"E", "C", "M", "H", "Ctrl+Alt+P", "W", "/", "Ctrl+K"}));
  EXPECT_EQ(tools.rows[4].label, "Presets");
  EXPECT_EQ(tools.rows[5].label, "White Balance Eyedropper");
  EXPECT_EQ(tools.rows[6].label, "Show / hide filmstrip");
  EXPECT_EQ(tools.rows[7].label, "Focus the AI command bar");
}

}  // namespace
}  // namespace vornel::shell
