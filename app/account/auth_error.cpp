/*
 * Builds the user's text from the kind: failed exchanges and deletions get a lead-in before
 * message, BadResponse has fixed words, and the others show message unchanged.
 */
#include "account/auth_error.h"

namespace vornel::account {

QString AuthError::description() const {
  switch (kind) {
    case Kind::ExchangeFailed: return QStringLiteral("Sign-in failed: ") + message;
    case Kind::AccountDeletionFailed: return QStringLiteral("Could not delete your account: ") + message;
    case Kind::InvalidSession: return message;
    case Kind::BadResponse: return QStringLiteral("Unexpected response from the sign-in server.");
    case Kind::Transport: return message;
  }
  return message;
}

}  // namespace vornel::account
