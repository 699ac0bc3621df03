#pragma once

#include "account/auth_config.h"
#include "account/auth_provider.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace vornel::account {

// Where the browser returns after signing in.
inline const QString redirectURI = QStringLiteral("vornel://auth/callback");

// The URL-safe Base64 alphabet without padding.
QString base64url(const QByteArray &bytes);
// 64 random bytes from the kernel as base64url (86 characters); none when
// the kernel gives no randomness.
std::optional<QString> randomVerifier();
// base64url of the SHA-256 of the verifier's UTF-8 bytes.
QString pkceChallenge(const QString &verifier);
// The service's authorize address for a browser sign-in.
std::optional<QUrl> authorizeURL(const AuthConfig &config, AuthProvider provider, const QString &verifier);
// The service address with an endpoint path appended ("auth/v1/token").
QUrl serviceURL(const QUrl &base, const QString &path);

}  // namespace vornel::account
