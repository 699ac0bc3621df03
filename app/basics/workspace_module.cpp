/*
 * Names the two workspaces, finds one by its id and decides when the filmstrip command applies.
 */
#include "basics/workspace_module.h"

namespace vornel::shell {

QString workspaceModuleId(WorkspaceModule module) {
  // Anything but Library counts as Develop here and in workspaceModuleTitle, so a third module
  // would need its own branch in both to avoid sharing an id.
  return module == WorkspaceModule::Library ? QStringLiteral("library") : QStringLiteral("develop");
}

QString workspaceModuleTitle(WorkspaceModule module) {
  return module == WorkspaceModule::Library ? QStringLiteral("Library") : QStringLiteral("Develop");
}

std::optional<WorkspaceModule> workspaceModuleFromId(const QString &id) {
  for (const WorkspaceModule module : allWorkspaceModules) {
    if (workspaceModuleId(module) == id) return module;
  }
  return std::nullopt;
}

bool WorkspaceCommandPolicy::canToggleFilmstrip(std::optional<WorkspaceModule> module, bool isEditingText) {
  // An empty optional compares unequal to Develop, so with no module the answer is false without a
  // separate test.
  return module == WorkspaceModule::Develop && !isEditingText;
}

}  // namespace vornel::shell
