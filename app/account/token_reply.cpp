/*
 * Turns the token endpoint's status and body into a session or an error. Failed statuses are
 * sorted by grant and code, with the service's own message where there is one. A 200 reply is
 * checked field by field before a session is built, and what it leaves out is filled from the
 * previous session or the request's context.
 */
#include "account/token_reply.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <cmath>

namespace vornel::account {
namespace {

// A text field that may be absent or null; false for another type.
bool readOptionalText(const QJsonObject &object, const char *key, std::optional<QString> &out) {
  const QJsonValue value = object.value(QLatin1String(key));
  // Absent and null leave `out` untouched, so the caller's empty optional tells that the field was
  // not given.
  if (value.isUndefined() || value.isNull()) return true;
  if (!value.isString()) return false;
  out = value.toString();
  return true;
}

bool readOptionalInteger(const QJsonObject &object, const char *key, std::optional<qint64> &out) {
  const QJsonValue value = object.value(QLatin1String(key));
  if (value.isUndefined() || value.isNull()) return true;
  if (!value.isDouble()) return false;
  const double number = value.toDouble();
  // Doubles hold every whole number up to 2^53, about 9.007e15, so the limit keeps the conversion
  // exact. 3600 passes and 3600.5 fails.
  if (std::trunc(number) != number || std::fabs(number) > 9.0e15) return false;
  out = qint64(number);
  return true;
}

const QString unreadableReply = QStringLiteral("The data couldn't be read because it isn't in the correct format.");

}  // namespace

std::optional<QString> serviceMessage(const QByteArray &body) {
  const QJsonDocument document = QJsonDocument::fromJson(body);
  if (!document.isObject()) return std::nullopt;
  const QJsonObject object = document.object();
  std::optional<QString> description, msg, message;
  // One field of the wrong type discards the whole record: {"msg": 5, "message": "x"} gives none,
  // not "x".
  if (!readOptionalText(object, "error_description", description) || !readOptionalText(object, "msg", msg) ||
      !readOptionalText(object, "message", message)) {
    return std::nullopt;
  }
  if (description) return description;
  if (msg) return msg;
  return message;
}

TokenResult readTokenReply(int status, const QByteArray &body, const TokenRequestContext &context) {
  if (status != 200) {
    const std::optional<QString> message = serviceMessage(body);
    // A 4xx answer to a refresh means the session itself was refused. 408 and 429 are left out
    // because a time-out or too many requests say nothing about the token; these, a 503 and any
    // failed "pkce" exchange end as exchangeFailed.
    if (context.grant == QLatin1String("refresh_token") && status >= 400 && status <= 499 && status != 408 &&
        status != 429) {
      return AuthError::invalidSession(
          message.value_or(QStringLiteral("Your session has expired — please sign in again.")));
    }
    return AuthError::exchangeFailed(message.value_or(QStringLiteral("HTTP %1").arg(status)));
  }
  const QJsonDocument document = QJsonDocument::fromJson(body);
  if (!document.isObject()) return AuthError::transport(unreadableReply);
  const QJsonObject object = document.object();
  const QJsonValue access = object.value(QStringLiteral("access_token"));
  std::optional<QString> refresh;
  std::optional<qint64> expiresIn, expiresAt;
  if (!access.isString() || !readOptionalText(object, "refresh_token", refresh) ||
      !readOptionalInteger(object, "expires_in", expiresIn) || !readOptionalInteger(object, "expires_at", expiresAt)) {
    return AuthError::transport(unreadableReply);
  }
  std::optional<QString> userId, email;
  const QJsonValue user = object.value(QStringLiteral("user"));
  // The user record may be missing or null, but one that is there must be an object with a text
  // id.
  if (!user.isUndefined() && !user.isNull()) {
    if (!user.isObject()) return AuthError::transport(unreadableReply);
    const QJsonValue id = user.toObject().value(QStringLiteral("id"));
    if (!id.isString() || !readOptionalText(user.toObject(), "email", email)) {
      return AuthError::transport(unreadableReply);
    }
    userId = id.toString();
  }
  const std::optional<AuthSession> &previous = context.previous;
  AuthSession session;
  session.accessToken = access.toString();
  // A refresh reply may omit the refresh token; the previous one is then kept, since dropping it
  // would leave nothing to refresh with.
  session.refreshToken = refresh ? *refresh : previous ? previous->refreshToken : QString();
  // The absolute time wins over the duration. With neither given, the session is taken to last
  // 3600 seconds from the context's `now`.
  session.expiresAt =
      expiresAt ? QDateTime::fromSecsSinceEpoch(*expiresAt, Qt::UTC) : context.now.addSecs(expiresIn.value_or(3600));
  session.userId = userId ? *userId : previous ? previous->userId : QString();
  session.email = email ? email : previous ? previous->email : std::nullopt;
  // A provider already known from the previous session wins over the pending one.
  session.provider = previous && previous->provider ? previous->provider : context.pendingProvider;
  session.lastVerifiedAt = context.now;
  return session;
}

}  // namespace vornel::account
