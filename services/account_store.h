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
// sign-in codes, access and refresh tokens, and the AI allowance used per
// day. Secrets are kept only as their SHA-256; each operation is one
// transaction, so several services of one user may share the file.
class AccountStore {
 public:
  // Seconds since 1970, UTC (tests move it).
  using Clock = std::function<std::int64_t()>;

  static constexpr std::int64_t codeLifetime = 300;
  static constexpr std::int64_t accessLifetime = 3600;

  struct Account {
    std::string id;
    std::string email;
    std::string provider;
  };
  struct Tokens {
    std::string accessToken;
    std::string refreshToken;
    std::int64_t expiresAt = 0;
    Account account;
  };
  // Why a code or a refresh token was refused, in the service's words.
  struct Refusal {
    std::string error;
    std::string description;
  };
  struct Allowance {
    bool granted = false;
    std::int64_t remaining = 0;
    std::int64_t limit = 0;
  };

  AccountStore(const std::string &path, Clock clock);

  // A one-time code for the provider's account (made on first use), bound
  // to the challenge and the address it is sent to.
  std::string issueCode(const std::string &provider, const std::string &email, const std::string &challenge,
                        const std::string &redirect);
  // The code's tokens, when the verifier proves the challenge; the code is
  // spent either way.
  std::variant<Tokens, Refusal> exchangeCode(const std::string &code, const std::string &verifier);
  // New tokens for a refresh token, which stops working at once.
  std::variant<Tokens, Refusal> refresh(const std::string &refreshToken);
  // The account an unexpired access token belongs to.
  std::optional<Account> accountForAccess(const std::string &accessToken);
  // The account and all it holds; false when it was already gone.
  bool deleteAccount(const std::string &accountId);

  // Takes one request from today's allowance when any is left.
  Allowance takeAllowance(const std::string &accountId, std::int64_t limit);
  // Gives back a request that was not answered.
  void returnAllowance(const std::string &accountId);

 private:
  Tokens issueTokens(const Account &account);
  std::string today() const;

  std::mutex mutex_;
  Clock clock_;
  SqliteDb db_;
};

}  // namespace vornel::services
