/*
 * Translates providers to the service's names, display names and symbols, and service names back
 * to providers. A new provider needs a case in each switch and an entry in allAuthProviders.
 */
#include "account/auth_provider.h"

namespace vornel::account {

QString authProviderRawValue(AuthProvider provider) {
  switch (provider) {
    case AuthProvider::Apple: return QStringLiteral("apple");
    case AuthProvider::Google: return QStringLiteral("google");
    case AuthProvider::Microsoft: return QStringLiteral("azure");
  }
  // Reached only by a value outside the enum.
  return {};
}

// Searches through authProviderRawValue, so both directions share one table; a provider absent
// from allAuthProviders would not be found.
std::optional<AuthProvider> authProviderFromRawValue(const QString &raw) {
  for (const AuthProvider provider : allAuthProviders) {
    if (authProviderRawValue(provider) == raw) return provider;
  }
  return std::nullopt;
}

QString authProviderDisplayName(AuthProvider provider) {
  switch (provider) {
    case AuthProvider::Apple: return QStringLiteral("Apple");
    case AuthProvider::Google: return QStringLiteral("Google");
    case AuthProvider::Microsoft: return QStringLiteral("Microsoft");
  }
  return {};
}

QString authProviderSystemImage(AuthProvider provider) {
  switch (provider) {
    case AuthProvider::Apple: return QStringLiteral("apple.logo");
    case AuthProvider::Google: return QStringLiteral("g.circle");
    case AuthProvider::Microsoft: return QStringLiteral("m.circle");
  }
  return {};
}

}  // namespace vornel::account
