#pragma once

#include <QString>

#include <optional>

namespace vornel::shell {

// The File menu's last-preset export: "Export with “Web”" for a preset that
// still exists, else "Export with Last Preset".
QString exportLastPresetTitle(const std::optional<QString> &lastPresetName);
// An Open Recent item's help: its path with the home folder shortened to
// "~" ("~/Pictures/Trip"); other paths as they are.
QString recentItemHelp(const QString &path, const QString &home);
// The account item: "Sign Out (a@b.c)", or "Sign Out" without an e-mail.
QString signOutTitle(const std::optional<QString> &email);

}  // namespace vornel::shell
