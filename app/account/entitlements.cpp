/*
 * Allows a capability exactly while the auth client reports a signed-in user, whichever capability
 * is asked; the confirmation date kept in the app defaults plays no part in that decision.
 */
#include "account/entitlements.h"

#include "account/auth_client.h"
#include "basics/app_defaults.h"

namespace vornel::account {

Entitlements::Entitlements(const AuthClient &auth, shell::AppDefaults &defaults, QObject *parent)
    : QObject(parent), auth_(auth), defaults_(defaults) {}

Entitlements::Decision Entitlements::check(Capability) const {
  return auth_.isSignedIn() ? Decision::allow() : Decision::deny(DenyReason::NeedsSignIn);
}

QString Entitlements::message(DenyReason) { return QStringLiteral("Sign in to generate your first preset free"); }

std::optional<QDateTime> Entitlements::lastServerConfirm() const {
  return defaults_.date(shell::AppStorageKeys::aiLastServerConfirm);
}

// An empty date removes the key instead of storing a blank, so lastServerConfirm() then answers
// none.
void Entitlements::setLastServerConfirm(const std::optional<QDateTime> &when) {
  if (when) {
    defaults_.setValue(shell::AppStorageKeys::aiLastServerConfirm, *when);
  } else {
    defaults_.remove(shell::AppStorageKeys::aiLastServerConfirm);
  }
}

void Entitlements::noteServerConfirm() { setLastServerConfirm(QDateTime::currentDateTimeUtc()); }

}  // namespace vornel::account
