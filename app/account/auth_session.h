#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace vornel::account {

// The signed-in session, kept only in the keyring as one JSON object. Dates
// are written as seconds since 2001-01-01 00:00:00 UTC, with fraction.
struct AuthSession {
  QString accessToken;
  QString refreshToken;
  QDateTime expiresAt;
  QString userId;
  std::optional<QString> email;
  // Raw value of the provider the session was signed in with.
  std::optional<QString> provider;
  // When the service last issued tokens for it.
  std::optional<QDateTime> lastVerifiedAt;

  bool operator==(const AuthSession &other) const = default;

  QByteArray toJson() const;
  // None unless the four required keys read with their types.
  static std::optional<AuthSession> fromJson(const QByteArray &json);
};

// Seconds since 2001-01-01 00:00:00 UTC.
double referenceSeconds(const QDateTime &when);
QDateTime fromReferenceSeconds(double seconds);

}  // namespace vornel::account
