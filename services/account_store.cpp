#include "account_store.h"

#include "secrets.h"

#include <ctime>

namespace vornel::services {
namespace {

constexpr const char *schema = R"(
PRAGMA journal_mode = WAL;
PRAGMA foreign_keys = ON;
CREATE TABLE IF NOT EXISTS accounts (
  id TEXT PRIMARY KEY,
  provider TEXT NOT NULL UNIQUE,
  email TEXT NOT NULL,
  created_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS codes (
  code_hash TEXT PRIMARY KEY,
  account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  challenge TEXT NOT NULL,
  redirect TEXT NOT NULL,
  expires_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS tokens (
  token_hash TEXT PRIMARY KEY,
  kind TEXT NOT NULL CHECK (kind IN ('access', 'refresh')),
  account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  expires_at INTEGER);
CREATE TABLE IF NOT EXISTS allowance (
  account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  day TEXT NOT NULL,
  used INTEGER NOT NULL,
  PRIMARY KEY (account_id, day));
)";

// One write transaction; rolled back unless committed.
class Transaction {
 public:
  explicit Transaction(SqliteDb &db) : db_(db) { db_.script("BEGIN IMMEDIATE"); }
  ~Transaction() {
    if (!committed_) {
      try {
        db_.script("ROLLBACK");
      } catch (const DatabaseError &) {
      }
    }
  }
  void commit() {
    db_.script("COMMIT");
    committed_ = true;
  }

 private:
  SqliteDb &db_;
  bool committed_ = false;
};

const std::string &text(const SqliteDb::Value &value) { return std::get<std::string>(value); }

}  // namespace

AccountStore::AccountStore(const std::string &path, Clock clock) : clock_(std::move(clock)), db_(path) {
  db_.script(schema);
}

std::string AccountStore::today() const {
  const std::time_t now = std::time_t(clock_());
  std::tm day{};
  gmtime_r(&now, &day);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &day);
  return text;
}

std::string AccountStore::issueCode(const std::string &provider, const std::string &email, const std::string &challenge,
                                    const std::string &redirect) {
  const std::lock_guard lock(mutex_);
  const std::int64_t now = clock_();
  Transaction transaction(db_);
  db_.query("DELETE FROM codes WHERE expires_at <= ?", {now});
  db_.query(
      "INSERT INTO accounts (id, provider, email, created_at) VALUES (?, ?, ?, ?) "
      "ON CONFLICT (provider) DO NOTHING",
      {randomUuid(), provider, email, now});
  const auto rows = db_.query("SELECT id FROM accounts WHERE provider = ?", {provider});
  const std::string code = randomSecret();
  db_.query("INSERT INTO codes (code_hash, account_id, challenge, redirect, expires_at) VALUES (?, ?, ?, ?, ?)",
            {sha256Hex(code), text(rows.at(0).at(0)), challenge, redirect, now + codeLifetime});
  transaction.commit();
  return code;
}

AccountStore::Tokens AccountStore::issueTokens(const Account &account) {
  const std::int64_t now = clock_();
  Tokens tokens{randomSecret(), randomSecret(), now + accessLifetime, account};
  db_.query("DELETE FROM tokens WHERE kind = 'access' AND expires_at <= ?", {now});
  db_.query("INSERT INTO tokens (token_hash, kind, account_id, expires_at) VALUES (?, 'access', ?, ?)",
            {sha256Hex(tokens.accessToken), account.id, tokens.expiresAt});
  db_.query("INSERT INTO tokens (token_hash, kind, account_id) VALUES (?, 'refresh', ?)",
            {sha256Hex(tokens.refreshToken), account.id});
  return tokens;
}

std::variant<AccountStore::Tokens, AccountStore::Refusal> AccountStore::exchangeCode(const std::string &code,
                                                                                     const std::string &verifier) {
  const std::lock_guard lock(mutex_);
  Transaction transaction(db_);
  const auto rows = db_.query(
      "SELECT codes.challenge, codes.expires_at, accounts.id, accounts.email, accounts.provider "
      "FROM codes JOIN accounts ON accounts.id = codes.account_id WHERE codes.code_hash = ?",
      {sha256Hex(code)});
  if (rows.empty()) return Refusal{"invalid_grant", "Invalid or used sign-in code."};
  // A code is spent by its first use, right or wrong.
  db_.query("DELETE FROM codes WHERE code_hash = ?", {sha256Hex(code)});
  const auto &row = rows.front();
  Refusal refusal;
  if (std::get<std::int64_t>(row[1]) <= clock_()) {
    refusal = {"invalid_grant", "The sign-in code has expired."};
  } else if (challengeFor(verifier) != text(row[0])) {
    refusal = {"invalid_grant", "The code verifier does not match the code challenge."};
  }
  if (!refusal.error.empty()) {
    transaction.commit();
    return refusal;
  }
  const Tokens tokens = issueTokens({text(row[2]), text(row[3]), text(row[4])});
  transaction.commit();
  return tokens;
}

std::variant<AccountStore::Tokens, AccountStore::Refusal> AccountStore::refresh(const std::string &refreshToken) {
  const std::lock_guard lock(mutex_);
  Transaction transaction(db_);
  const auto rows = db_.query(
      "SELECT accounts.id, accounts.email, accounts.provider FROM tokens "
      "JOIN accounts ON accounts.id = tokens.account_id WHERE tokens.token_hash = ? AND tokens.kind = 'refresh'",
      {sha256Hex(refreshToken)});
  if (rows.empty()) return Refusal{"invalid_grant", "Invalid Refresh Token: Refresh Token Not Found"};
  db_.query("DELETE FROM tokens WHERE token_hash = ?", {sha256Hex(refreshToken)});
  const auto &row = rows.front();
  const Tokens tokens = issueTokens({text(row[0]), text(row[1]), text(row[2])});
  transaction.commit();
  return tokens;
}

std::optional<AccountStore::Account> AccountStore::accountForAccess(const std::string &accessToken) {
  const std::lock_guard lock(mutex_);
  const auto rows = db_.query(
      "SELECT accounts.id, accounts.email, accounts.provider FROM tokens "
      "JOIN accounts ON accounts.id = tokens.account_id "
      "WHERE tokens.token_hash = ? AND tokens.kind = 'access' AND tokens.expires_at > ?",
      {sha256Hex(accessToken), clock_()});
  if (rows.empty()) return std::nullopt;
  return Account{text(rows[0][0]), text(rows[0][1]), text(rows[0][2])};
}

bool AccountStore::deleteAccount(const std::string &accountId) {
  const std::lock_guard lock(mutex_);
  Transaction transaction(db_);
  db_.query("DELETE FROM accounts WHERE id = ?", {accountId});
  const bool deleted = db_.changes() > 0;
  transaction.commit();
  return deleted;
}

AccountStore::Allowance AccountStore::takeAllowance(const std::string &accountId, std::int64_t limit) {
  const std::lock_guard lock(mutex_);
  Transaction transaction(db_);
  const std::string day = today();
  db_.query("DELETE FROM allowance WHERE account_id = ? AND day <> ?", {accountId, day});
  db_.query(
      "INSERT INTO allowance (account_id, day, used) VALUES (?, ?, 0) "
      "ON CONFLICT (account_id, day) DO NOTHING",
      {accountId, day});
  db_.query("UPDATE allowance SET used = used + 1 WHERE account_id = ? AND day = ? AND used < ?",
            {accountId, day, limit});
  const bool granted = db_.changes() > 0;
  const auto rows = db_.query("SELECT used FROM allowance WHERE account_id = ? AND day = ?", {accountId, day});
  transaction.commit();
  const std::int64_t used = std::get<std::int64_t>(rows.at(0).at(0));
  return {granted, std::max<std::int64_t>(limit - used, 0), limit};
}

void AccountStore::returnAllowance(const std::string &accountId) {
  const std::lock_guard lock(mutex_);
  db_.query("UPDATE allowance SET used = used - 1 WHERE account_id = ? AND day = ? AND used > 0", {accountId, today()});
}

}  // namespace vornel::services
