#pragma once

// The reference sheet of keyboard shortcuts the Help menu opens: fixed rows,
// except the Develop tools, which come from the command catalogue so a new
// tool shows up without touching the sheet.

#include <QList>
#include <QString>

namespace vornel::shell {

struct ShortcutRow {
  QString keys;
  QString label;
};

struct ShortcutGroup {
  QString title;
  QList<ShortcutRow> rows;
};

// Built once and kept for the run.
const QList<ShortcutGroup> &shortcutGroups();

}  // namespace vornel::shell
