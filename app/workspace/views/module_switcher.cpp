/*
 * Shows one checkable button per workspace module and keeps the checked one in step with the
 * store. A click sets the store's module, and the store's change signal then brings the selection
 * into line, whoever made the change.
 */
#include "workspace/views/module_switcher.h"

#include "library/store/library_store.h"
#include "workspace/toolbar_identifiers.h"
#include "workspace/toolbar_texts.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

namespace vornel::workspace {

ModuleSwitcher::ModuleSwitcher(library::LibraryStore &store, QWidget *parent)
    : QWidget(parent), store_(store), segments_(new QButtonGroup(this)) {
  setObjectName(ToolbarAccessibilityIdentifiers::moduleSwitcher);
  setAccessibleName(QStringLiteral("Workspace"));
  setToolTip(moduleSwitcherHelp);
  setFixedWidth(switcherWidth);
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  segments_->setExclusive(true);
  for (const shell::WorkspaceModule module : shell::allWorkspaceModules) {
    auto *segment = new QToolButton(this);
    segment->setText(shell::workspaceModuleTitle(module));
    segment->setCheckable(true);
    segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The module's enum value is the button's id. The click handler casts it back to a module and
    // sync() finds the button by it, so both depend on this line.
    segments_->addButton(segment, int(module));
    row->addWidget(segment);
  }
  // Only the user's clicks set the module; a module set elsewhere only moves
  // the selection, so nothing loops.
  connect(segments_, &QButtonGroup::idClicked, this, [this](int id) { store_.setModule(shell::WorkspaceModule(id)); });
  connect(&store_, &library::LibraryStore::moduleChanged, this, &ModuleSwitcher::sync);
  // Checks the button of the module already set, for which no signal will come.
  sync();
}

// The group is exclusive, so checking one button unchecks the other. A module missing from
// allWorkspaceModules would have no button here, and button() would return null.
void ModuleSwitcher::sync() { segments_->button(int(store_.module()))->setChecked(true); }

}  // namespace vornel::workspace
