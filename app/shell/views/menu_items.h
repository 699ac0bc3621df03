#pragma once

#include "shell/views/menu_routing.h"

#include <QKeySequence>
#include <QList>
#include <QString>

#include <functional>

class QAction;
class QMenu;

namespace vornel::shell {

struct AppCommand;

// How the menus make their items: each item's enablement (and check mark) is
// a rule over the focused values that the menu state keeps current, and its
// handler checks the rule again before acting, then asks for a refresh.

using MenuRule = std::function<bool(const FocusedValues &)>;

// A plain item with its object name and window-wide shortcuts.
QAction *menuItem(QMenu *menu, const QString &name, const QString &title, const QList<QKeySequence> &shortcuts = {});

// Acts on the focused library store while one is focused and `rule` holds.
void bindLibraryItem(QAction *action, VornelApp &app, MainWindow &window, MenuRule rule,
                     std::function<void(library::LibraryStore &)> run);
// Acts on the focused edit session, after bringing Develop forward, while
// `rule` holds.
void bindSessionItem(QAction *action, VornelApp &app, MainWindow &window, MenuRule rule,
                     std::function<void(session::EditSession &)> run);
// A check mark that shows `value`.
void bindCheckMark(QAction *action, VornelApp &app, MainWindow &window, MenuRule value);

bool always(const FocusedValues &);
bool libraryFocused(const FocusedValues &focused);
bool notTyping(const FocusedValues &focused);
// An edit session is focused and has a photo open.
bool photoOpen(const FocusedValues &focused);
// A library is focused and shows Develop.
bool developShown(const FocusedValues &focused);
// The bare arrows step photos only in Develop with a photo open and no text
// being edited.
bool developArrowDisabled(const FocusedValues &focused);
// A tool command stands aside without the photo it needs, and while text is
// edited.
bool menuDisabled(const AppCommand &command, const FocusedValues &focused);
// Flags and ratings need a focused library with a context photo, and stand
// aside while text is edited.
bool cullDisabled(const FocusedValues &focused);

}  // namespace vornel::shell
