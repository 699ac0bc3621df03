#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>

namespace vornel::shell {
class AppDefaults;
}

namespace vornel::account {

class AuthClient;

// Whether this user may generate AI edits: a signed-in account is all it
// takes; the AI service keeps the allowance itself.
class Entitlements : public QObject {
  Q_OBJECT

 public:
  enum class Capability { AiGenerate };
  enum class DenyReason { NeedsSignIn };
  struct Decision {
    bool allowed = false;
    std::optional<DenyReason> reason;

    static Decision allow() { return {true, std::nullopt}; }
    static Decision deny(DenyReason reason) { return {false, reason}; }
    bool operator==(const Decision &other) const = default;
  };

  Entitlements(const AuthClient &auth, shell::AppDefaults &defaults, QObject *parent = nullptr);

  Decision check(Capability capability) const;
  // "Sign in to generate your first preset free".
  static QString message(DenyReason reason);

  // When the AI service last accepted a request of this account; another
  // type stored under the key reads as none.
  std::optional<QDateTime> lastServerConfirm() const;
  void setLastServerConfirm(const std::optional<QDateTime> &when);
  void noteServerConfirm();

 private:
  const AuthClient &auth_;
  shell::AppDefaults &defaults_;
};

}  // namespace vornel::account
