#pragma once

#include <QString>

#include <array>
#include <optional>

namespace vornel::shell {

// Which of the two workspaces the main window shows; the order is the
// module switcher's.
enum class WorkspaceModule { Library, Develop };

inline constexpr std::array<WorkspaceModule, 2> allWorkspaceModules{WorkspaceModule::Library, WorkspaceModule::Develop};
// "library" or "develop"; also the module's id.
QString workspaceModuleId(WorkspaceModule module);
// "Library" or "Develop".
QString workspaceModuleTitle(WorkspaceModule module);
// Exact, case-sensitive.
std::optional<WorkspaceModule> workspaceModuleFromId(const QString &id);

// When the View menu may show or hide the filmstrip.
namespace WorkspaceCommandPolicy {
bool canToggleFilmstrip(std::optional<WorkspaceModule> module, bool isEditingText);
}

}  // namespace vornel::shell
