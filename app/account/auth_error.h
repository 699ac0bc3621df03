#pragma once

#include <QString>

namespace vornel::account {

// A failure of the account client, with the text the user sees.
struct AuthError {
  enum class Kind { ExchangeFailed, AccountDeletionFailed, InvalidSession, BadResponse, Transport };

  Kind kind;
  QString message;

  static AuthError exchangeFailed(QString message) { return {Kind::ExchangeFailed, std::move(message)}; }
  static AuthError accountDeletionFailed(QString message) { return {Kind::AccountDeletionFailed, std::move(message)}; }
  static AuthError invalidSession(QString message) { return {Kind::InvalidSession, std::move(message)}; }
  static AuthError badResponse() { return {Kind::BadResponse, {}}; }
  // A failure that is not the service's answer (network, time-out, an
  // unreadable reply), described in the platform's words.
  static AuthError transport(QString description) { return {Kind::Transport, std::move(description)}; }

  QString description() const;
  bool operator==(const AuthError &other) const = default;
};

}  // namespace vornel::account
