#pragma once

#include <QSet>
#include <QString>

class QMenu;
class QPoint;
class QWidget;

namespace vornel::library {
class LibraryStore;
struct GridContextTargets;
}  // namespace vornel::library

namespace vornel::shell {

// The photo context menu as a QMenu: a separator between sections, submenus
// for nodes with children. Each item owns what it runs, so the menu needs no
// other owner; Alt is read as the menu is built and again as an item fires.
QMenu *photoContextMenu(const QSet<QString> &targets, const QString &primaryPath, library::LibraryStore &library,
                        QWidget *parent = nullptr);

// What a grid or the filmstrip runs on a right click: the menu for the
// photos clicked, popped up where the click was, gone once closed.
void popUpPhotoContextMenu(const library::GridContextTargets &clicked, const QPoint &globalPos,
                           library::LibraryStore &library, QWidget *parent);

}  // namespace vornel::shell
