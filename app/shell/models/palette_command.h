#pragma once

#include <QList>
#include <QPointer>
#include <QString>

class QAction;

namespace vornel::shell {

// One command of the palette: a live menu action and the titles of the
// menus that lead to it, joined by " › ". The action's title and shortcut
// are read from it whenever they are needed.
struct PaletteCommand {
  QPointer<QAction> action;
  QString path;

  // The action's current title.
  QString title() const;
  // Its shortcut as menus write it ("Ctrl+Alt+Shift+P"); empty for none.
  QString shortcut() const;
};

// The commands whose path and title hold every word of the query, in any
// order and case, sorted by title (case-insensitive, stable: equal titles
// keep their menu order). An empty query keeps every command.
QList<PaletteCommand> paletteResults(const QList<PaletteCommand> &commands, const QString &query);

}  // namespace vornel::shell
