#pragma once

// The toolbar's stable item identifiers (QWidgetAction object names) and the
// accessibility identifiers of its controls (widget object names), which the
// layout self-check finds them by.

#include <QString>

namespace vornel::workspace {

namespace ToolbarIdentifiers {
inline const QString workspaceSwitcher = QStringLiteral("vornel.workspace-switcher");
inline const QString documentIdentity = QStringLiteral("vornel.document-identity");
inline const QString zoom = QStringLiteral("vornel.zoom");
}  // namespace ToolbarIdentifiers

namespace ToolbarAccessibilityIdentifiers {
inline const QString moduleSwitcher = QStringLiteral("workspace.toolbar.module-switcher");
inline const QString documentIdentity = QStringLiteral("workspace.toolbar.document-identity");
inline const QString zoom = QStringLiteral("workspace.toolbar.zoom");
inline const QString before = QStringLiteral("workspace.toolbar.before");
inline const QString split = QStringLiteral("workspace.toolbar.split");
inline const QString flag = QStringLiteral("workspace.toolbar.flag");
inline const QString exportButton = QStringLiteral("workspace.toolbar.export");
}  // namespace ToolbarAccessibilityIdentifiers

}  // namespace vornel::workspace
