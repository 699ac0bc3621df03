/*
 * Composes menu texts from values that may be absent, each with a wording for that case.
 */
#include "basics/menu_titles.h"

namespace vornel::shell {

QString exportLastPresetTitle(const std::optional<QString> &lastPresetName) {
  if (!lastPresetName) return QStringLiteral("Export with Last Preset");
  return QStringLiteral("Export with \u201C") + *lastPresetName + QStringLiteral("\u201D");
}

QString recentItemHelp(const QString &path, const QString &home) {
  // Either home would make the prefix "/", and every absolute path would then be shown as lying
  // under "~".
  if (home.isEmpty() || home == QLatin1String("/")) return path;
  if (path == home) return QStringLiteral("~");
  // The closing slash makes the match end at a folder boundary: with home "/home/u",
  // "/home/u/Trip" becomes "~/Trip" but "/home/u2/Trip" stays whole.
  const QString prefix = home.endsWith(QLatin1Char('/')) ? home : home + QLatin1Char('/');
  if (path.startsWith(prefix)) return QStringLiteral("~/") + path.mid(prefix.size());
  return path;
}

QString signOutTitle(const std::optional<QString> &email) {
  return email ? QStringLiteral("Sign Out (%1)").arg(*email) : QStringLiteral("Sign Out");
}

}  // namespace vornel::shell
