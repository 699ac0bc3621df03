#pragma once

#include "account/auth_error.h"
#include "account/auth_session.h"

#include <QByteArray>
#include <QDateTime>

#include <optional>
#include <variant>

namespace vornel::account {

// What the token endpoint's answer means for the session.
struct TokenRequestContext {
  // "pkce" or "refresh_token".
  QString grant;
  std::optional<AuthSession> previous;
  // Raw value of the provider of the sign-in in progress.
  std::optional<QString> pendingProvider;
  QDateTime now;
};

using TokenResult = std::variant<AuthSession, AuthError>;

// Reads the token endpoint's reply: the new session on 200, else the error
// (the service's message where its body has one). Numbers that must be
// whole fail the reply when they are not.
TokenResult readTokenReply(int status, const QByteArray &body, const TokenRequestContext &context);

// The first present of "error_description", "msg" and "message" of a failed
// reply's body; none when the body is not that record.
std::optional<QString> serviceMessage(const QByteArray &body);

}  // namespace vornel::account
