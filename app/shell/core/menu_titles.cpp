/*
 * Builds two menu titles around an optional value, with a plain wording when there is none.
 */
#include "shell/core/menu_titles.h"

namespace vornel::shell {

QString exportLastPresetTitle(const std::optional<QString> &lastPresetName) {
  if (!lastPresetName) return QStringLiteral("Export with Last Preset");
  // An empty name is still a name here and gets the quotes.
  return QStringLiteral("Export with \u201C") + *lastPresetName + QStringLiteral("\u201D");
}

QString signOutTitle(const std::optional<QString> &email) {
  return email ? QStringLiteral("Sign Out (%1)").arg(*email) : QStringLiteral("Sign Out");
}

}  // namespace vornel::shell
