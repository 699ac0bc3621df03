#pragma once

#include <QString>

#include <array>
#include <optional>

namespace vornel::account {

// The identity providers, in the order the gate lists them.
enum class AuthProvider { Apple, Google, Microsoft };

inline constexpr std::array<AuthProvider, 3> allAuthProviders{AuthProvider::Apple, AuthProvider::Google,
                                                              AuthProvider::Microsoft};
// What the service calls it: "apple", "google", "azure".
QString authProviderRawValue(AuthProvider provider);
// Exact: "microsoft" is no provider.
std::optional<AuthProvider> authProviderFromRawValue(const QString &raw);
QString authProviderDisplayName(AuthProvider provider);
// Symbol name of the icon table.
QString authProviderSystemImage(AuthProvider provider);

}  // namespace vornel::account
