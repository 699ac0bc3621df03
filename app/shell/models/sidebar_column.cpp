/*
 * Decides whether the sidebar column and the filmstrip show, from the workspace modes and a
 * per-module open flag. The Develop flag is read from and written to the settings, the other one
 * is a member. `record` feeds what the layout shows back through `setOpen`.
 */
#include "shell/models/sidebar_column.h"

#include "basics/app_defaults.h"

namespace vornel::shell {

SidebarColumnState::SidebarColumnState(AppDefaults &defaults, QObject *parent) : QObject(parent), defaults_(defaults) {
  connect(&defaults_, &AppDefaults::changed, this, [this](const QString &key) {
    if (key == AppStorageKeys::developSidebarOpen) emit changed();
  });
}

bool SidebarColumnState::isOpen(WorkspaceModule module) const {
  return module == WorkspaceModule::Develop ? defaults_.truth(AppStorageKeys::developSidebarOpen) : librarySidebarOpen_;
}

void SidebarColumnState::setOpen(WorkspaceModule module, bool open) {
  if (isOpen(module) == open) return;
  if (module == WorkspaceModule::Develop) {
    defaults_.setValue(AppStorageKeys::developSidebarOpen, open);  // announces itself through changed(key)
    return;
  }
  // No settings signal covers this flag, so it is announced here.
  librarySidebarOpen_ = open;
  emit changed();
}

bool SidebarColumnState::columnShown(const WorkspaceModes &modes) const {
  return !modes.hidesChrome() && isOpen(modes.module);
}

void SidebarColumnState::record(const WorkspaceModes &modes, bool columnShown) {
  // Hidden chrome makes `columnShown` false whatever the flag says; recording that would leave the
  // sidebar closed after canvas-only mode ends.
  if (modes.hidesChrome()) return;
  setOpen(modes.module, columnShown);
}

bool filmstripVisible(const WorkspaceModes &modes, bool filmstripShown) {
  return modes.module == WorkspaceModule::Develop && filmstripShown && !modes.hidesChrome();
}

}  // namespace vornel::shell
