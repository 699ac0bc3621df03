/*
 * Converts a session to the JSON kept in the keyring and back. Times are stored as seconds from a
 * fixed reference date, and reading is strict: a missing required field or a wrong type yields no
 * session.
 */
#include "account/auth_session.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <cmath>

namespace vornel::account {
namespace {

// Stored times count from here, so changing it would shift the times of sessions already stored.
const QDateTime referenceDate(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);

// Clears ok on a wrong type and leaves it alone otherwise, so several calls can share one flag.
std::optional<QString> optionalText(const QJsonObject &object, const QString &key, bool &ok) {
  const QJsonValue value = object.value(key);
  if (value.isUndefined() || value.isNull()) return std::nullopt;
  if (!value.isString()) ok = false;
  return value.toString();
}

}  // namespace

double referenceSeconds(const QDateTime &when) { return double(referenceDate.msecsTo(when)) / 1000.0; }

// Rounding matters: 1.005 * 1000.0 falls just below 1005 in binary, and cutting it off would lose
// a millisecond.
QDateTime fromReferenceSeconds(double seconds) {
  return referenceDate.addMSecs(qint64(std::llround(seconds * 1000.0)));
}

QByteArray AuthSession::toJson() const {
  QJsonObject object{
      {QStringLiteral("accessToken"), accessToken},
      {QStringLiteral("refreshToken"), refreshToken},
      {QStringLiteral("expiresAt"), referenceSeconds(expiresAt)},
      {QStringLiteral("userId"), userId},
  };
  // Absent values are left out; fromJson reads a missing key and null alike as none.
  if (email) object.insert(QStringLiteral("email"), *email);
  if (provider) object.insert(QStringLiteral("provider"), *provider);
  if (lastVerifiedAt) object.insert(QStringLiteral("lastVerifiedAt"), referenceSeconds(*lastVerifiedAt));
  return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<AuthSession> AuthSession::fromJson(const QByteArray &json) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  const QJsonObject object = document.object();
  const QJsonValue access = object.value(QStringLiteral("accessToken"));
  const QJsonValue refresh = object.value(QStringLiteral("refreshToken"));
  const QJsonValue expires = object.value(QStringLiteral("expiresAt"));
  const QJsonValue user = object.value(QStringLiteral("userId"));
  if (!access.isString() || !refresh.isString() || !expires.isDouble() || !user.isString()) return std::nullopt;
  bool ok = true;
  AuthSession session{access.toString(),
                      refresh.toString(),
                      fromReferenceSeconds(expires.toDouble()),
                      user.toString(),
                      optionalText(object, QStringLiteral("email"), ok),
                      optionalText(object, QStringLiteral("provider"), ok),
                      std::nullopt};
  const QJsonValue verified = object.value(QStringLiteral("lastVerifiedAt"));
  if (verified.isDouble()) {
    session.lastVerifiedAt = fromReferenceSeconds(verified.toDouble());
  } else if (!verified.isUndefined() && !verified.isNull()) {
    ok = false;
  }
  // One optional field of the wrong type, such as a number for "email", discards the whole
  // session.
  if (!ok) return std::nullopt;
  return session;
}

}  // namespace vornel::account
