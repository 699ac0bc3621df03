/*
 * Builds the context menu for a set of photos from sections of items given by selectionSections,
 * and pops it up. addItems turns each node into a separator, a submenu or an action, calling
 * itself for nested items. Chosen actions go to performSelectionAction with the targets the menu
 * was built for.
 */
#include "shell/views/photo_context_menu_view.h"

#include "kit/views/menu_text.h"
#include "library/grid_coordinator.h"
#include "library/store/library_store.h"
#include "shell/models/photo_context_menu.h"

#include <QGuiApplication>
#include <QMenu>
#include <QPointer>

namespace vornel::shell {

namespace {

bool optionHeld() { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier); }

void addItems(QMenu &menu, const QList<SelectionItem> &items, const PhotoCommandContext &context,
              library::LibraryStore &library) {
  for (const SelectionItem &node : items) {
    if (node.id == presetSeparatorId) {
      menu.addSeparator();
      continue;
    }
    // A node with children becomes a submenu, and an action of its own is not used.
    if (!node.children.isEmpty()) {
      QMenu *submenu = menu.addMenu(kit::menuItemText(node.title));
      submenu->setObjectName(node.id);
      submenu->menuAction()->setEnabled(node.isEnabled);
      addItems(*submenu, node.children, context, library);
      continue;
    }
    QAction *action = menu.addAction(kit::menuItemText(node.title));
    action->setObjectName(node.id);
    action->setEnabled(node.isEnabled);
    // The entry stays in the menu but does nothing when chosen.
    if (!node.action) continue;
    const QPointer<library::LibraryStore> store = &library;
    // The menu outlives this call, so the handler keeps copies of the action and context and a
    // guarded pointer to the store.
    QObject::connect(action, &QAction::triggered, action, [chosen = *node.action, context, store] {
      // The Option key is read again here: it may have changed since the sections were built.
      if (store) performSelectionAction(chosen, context, *store, optionHeld());
    });
  }
}

}  // namespace

QMenu *photoContextMenu(const QSet<QString> &targets, const QString &primaryPath, library::LibraryStore &library,
                        QWidget *parent) {
  auto *menu = new QMenu(parent);
  menu->setObjectName(QStringLiteral("photoContextMenu"));
  const PhotoCommandContext context{primaryPath, targets};
  bool first = true;
  for (const QList<SelectionItem> &section : selectionSections(targets, primaryPath, library, optionHeld())) {
    // Separators go between sections only: three sections get two.
    if (!first) menu->addSeparator();
    first = false;
    addItems(*menu, section, context, library);
  }
  // Popups are windows of their own: they take the dark colours of the view
  // they open over only when asked to.
  menu->setAttribute(Qt::WA_WindowPropagation);
  // Has to follow the filling, since it reaches only submenus already made.
  for (QMenu *submenu : menu->findChildren<QMenu *>()) submenu->setAttribute(Qt::WA_WindowPropagation);
  return menu;
}

void popUpPhotoContextMenu(const library::GridContextTargets &clicked, const QPoint &globalPos,
                           library::LibraryStore &library, QWidget *parent) {
  QMenu *menu = photoContextMenu(clicked.targets, clicked.primaryPath, library, parent);
  // popup returns at once and no one keeps the pointer, so the menu deletes itself on closing.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(globalPos);
}

}  // namespace vornel::shell
