#pragma once

#include "sqlite_db.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

namespace vornel::services {

// The accounts of this computer's user and everything issued to them:
// sessions with their access and refresh tokens, and the AI allowance used
// per calendar month. Secrets are kept only as their SHA-256; each
// operation is one transaction, so several services of one user may share
// the file.
class AccountStore {
 public:
  // Seconds since 1970, UTC (tests move it).
  using Clock = std::function<std::int64_t()>;

  static constexpr std::int64_t accessLifetime = 3600;
  // A session ends after 30 days without a refresh.
  static constexpr std::int64_t sessionInactivity = 30 * 86400;

  struct Account {
    std::string id;
    std::string email;
    std::string provider;
  };
  // A signed-in session: what an access token stands for.
  struct Session {
    Account account;
    std::string id;
  };
  struct Tokens {
    std::string accessToken;
    std::string refreshToken;
    std::int64_t expiresAt = 0;
    Account account;
  };
  // Why a refresh token was refused, in the service's words.
  struct Refusal {
    std::string error;
    std::string description;
  };
  struct Allowance {
    bool granted = false;
    std::int64_t remaining = 0;
    std::int64_t limit = 0;
  };
  // Which sessions a sign-out ends: all of the account's, the one signing
  // out, or all others.
  enum class Scope { Global, Local, Others };

  AccountStore(const std::string &path, Clock clock);
  std::int64_t now() const { return clock_(); }

  // A new session of the provider's account, made on first use.
  Tokens signIn(const std::string &provider, const std::string &email);
  // New tokens for a refresh token. Used again, it answers the same pair
  // until that pair's refresh token is used (a client whose reply was lost
  // asks again); a use after that ends the session.
  std::variant<Tokens, Refusal> refresh(const std::string &refreshToken);
  // The session an unexpired access token belongs to.
  std::optional<Session> sessionForAccess(const std::string &accessToken);
  // Revokes the tokens of the sessions the scope names.
  void signOut(const Session &session, Scope scope);
  // The account and all it holds; false when it was already gone.
  bool deleteAccount(const std::string &accountId);

  // Takes one request from this month's allowance when any is left.
  Allowance takeAllowance(const std::string &accountId, std::int64_t limit);
  // Gives back a request that was not answered.
  void returnAllowance(const std::string &accountId);

 private:
  Tokens issueTokens(const Account &account, const std::string &sessionId, const std::string &access,
                     const std::string &refresh);
  std::variant<Tokens, Refusal> reissue(const SqliteDb::Row &row, const std::string &refreshToken);
  std::string thisMonth() const;

  std::mutex mutex_;
  Clock clock_;
  SqliteDb db_;
  // The service's own key, from which a refresh token's successors are
  // derived, so that a repeated refresh answers the same pair without the
  // pair being stored.
  std::string rotationKey_;
};

}  // namespace vornel::services
