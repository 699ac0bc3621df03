/*
 * Picks the service address and key, each on its own, so one may come from the environment and the
 * other from the build; sign-in counts as configured only when both are usable.
 */
#include "account/auth_config.h"

#include <QtGlobal>

namespace vornel::account {
namespace {

std::optional<QString> setting(const char *variable, const std::optional<QString> &built) {
  if (qEnvironmentVariableIsSet(variable)) return qEnvironmentVariable(variable);
  return built;
}

// An empty variable thus turns sign-in off even in a build with values, as does text still
// containing "REPLACE" (case matters).
bool usable(const std::optional<QString> &text) {
  return text && !text->isEmpty() && !text->contains(QLatin1String("REPLACE"));
}

}  // namespace

std::optional<AuthConfig> AuthConfig::load() {
  const QString url = QStringLiteral(VORNEL_BUILT_SUPABASE_URL);
  const QString key = QStringLiteral(VORNEL_BUILT_SUPABASE_ANON_KEY);
  return load(url.isEmpty() ? std::nullopt : std::optional(url), key.isEmpty() ? std::nullopt : std::optional(key));
}

std::optional<AuthConfig> AuthConfig::load(const std::optional<QString> &builtURL,
                                           const std::optional<QString> &builtKey) {
  const std::optional<QString> urlText = setting("VORNEL_SUPABASE_URL", builtURL);
  const std::optional<QString> keyText = setting("VORNEL_SUPABASE_ANON_KEY", builtKey);
  if (!usable(urlText) || !usable(keyText)) return std::nullopt;
  // Strict mode makes a malformed address invalid instead of correcting it.
  const QUrl url(*urlText, QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  return AuthConfig{url, *keyText};
}

}  // namespace vornel::account
