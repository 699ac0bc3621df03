#pragma once

#include <QString>

#include <optional>

namespace vornel::account {

// The state of the sign-in gate in front of the workspace.
struct AccountAccessState {
  enum class Kind { SignInRequired, Checking, Allowed, OfflineGrace };

  Kind kind = Kind::SignInRequired;
  // Only for SignInRequired; no message differs from an empty one.
  std::optional<QString> message;

  static AccountAccessState signInRequired(std::optional<QString> message = std::nullopt) {
    return {Kind::SignInRequired, std::move(message)};
  }
  static AccountAccessState checking() { return {Kind::Checking, std::nullopt}; }
  static AccountAccessState allowed() { return {Kind::Allowed, std::nullopt}; }
  static AccountAccessState offlineGrace() { return {Kind::OfflineGrace, std::nullopt}; }

  bool canEnterApp() const { return kind == Kind::Allowed || kind == Kind::OfflineGrace; }
  bool operator==(const AccountAccessState &other) const = default;
};

}  // namespace vornel::account
