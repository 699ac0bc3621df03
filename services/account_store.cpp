/*
 * Keeps accounts, hashed session tokens and monthly usage counts in one SQLite file. signIn starts
 * a session with a random token pair; refresh looks a token up and lets reissue derive the next
 * pair from it, and both store new pairs through issueTokens. The mutex serialises callers within
 * the process, while write transactions keep other processes on the same file from interleaving.
 * The constructor must finish the schema, the session columns and the rotation key before any of
 * this works.
 */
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
DROP TABLE IF EXISTS codes;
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
CREATE TABLE IF NOT EXISTS keys (
  name TEXT PRIMARY KEY,
  value TEXT NOT NULL);
)";

// Sessions came later: tokens of a file made before them form one session
// per account, and their refresh tokens now expire after the inactivity
// timeout.
void addSessions(SqliteDb &db, std::int64_t now) {
  // The schema creates tokens without the session columns, so a brand-new file passes through here
  // too; the column's presence marks the work as done.
  const auto columns = db.query("SELECT COUNT(*) FROM pragma_table_info('tokens') WHERE name = 'session_id'");
  if (std::get<std::int64_t>(columns.at(0).at(0)) > 0) return;
  db.script(
      "ALTER TABLE tokens ADD COLUMN session_id TEXT NOT NULL DEFAULT '';"
      "ALTER TABLE tokens ADD COLUMN rotated_at INTEGER NOT NULL DEFAULT 0;"
      "UPDATE tokens SET session_id = account_id;");
  // A null expiry would never match the sweep in issueTokens, and reissue reads the column as an
  // integer, which throws on null.
  db.query("UPDATE tokens SET expires_at = ? WHERE kind = 'refresh' AND expires_at IS NULL",
           {now + AccountStore::sessionInactivity});
}

// One write transaction; rolled back unless committed.
class Transaction {
 public:
  // BEGIN IMMEDIATE takes the write lock at once, so what a transaction reads cannot be changed by
  // another process before it writes.
  explicit Transaction(SqliteDb &db) : db_(db) { db_.script("BEGIN IMMEDIATE"); }
  ~Transaction() {
    if (!committed_) {
      // The destructor may run while another exception unwinds, and one escaping from here would
      // end the process.
      try {
        db_.script("ROLLBACK");
      } catch (const DatabaseError &) {
      }
    }
  }
  void commit() {
    db_.script("COMMIT");
    // Set only after COMMIT succeeds, so a commit that throws is still rolled back.
    committed_ = true;
  }

 private:
  SqliteDb &db_;
  bool committed_ = false;
};

// Throws when the value is not text. The reference points into the row, so the query result must
// outlive it.
const std::string &text(const SqliteDb::Value &value) { return std::get<std::string>(value); }

}  // namespace

AccountStore::AccountStore(const std::string &path, Clock clock) : clock_(std::move(clock)), db_(path) {
  db_.script(schema);
  Transaction transaction(db_);
  addSessions(db_, clock_());
  // The first opening stores a key and later ones keep it. Reading it back gives services sharing
  // the file the same key; with a different one, a repeated refresh would derive a successor that
  // is not stored, and the session would end.
  db_.query("INSERT INTO keys (name, value) VALUES ('rotation', ?) ON CONFLICT (name) DO NOTHING", {randomSecret()});
  rotationKey_ = text(db_.query("SELECT value FROM keys WHERE name = 'rotation'").at(0).at(0));
  transaction.commit();
}

// The UTC month as year and month, so clock 0 gives 1970-01. This is what the allowance table's
// day column holds.
std::string AccountStore::thisMonth() const {
  const std::time_t now = std::time_t(clock_());
  std::tm day{};
  gmtime_r(&now, &day);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m", &day);
  return text;
}

AccountStore::Tokens AccountStore::issueTokens(const Account &account, const std::string &sessionId,
                                               const std::string &access, const std::string &refresh) {
  const std::int64_t now = clock_();
  Tokens tokens{access, refresh, now + accessLifetime, account};
  // Sweeps expired tokens of all accounts, not just this one. A refresh token removed here is
  // later refused as not found instead of expired.
  db_.query("DELETE FROM tokens WHERE expires_at <= ?", {now});
  db_.query("INSERT INTO tokens (token_hash, kind, account_id, expires_at, session_id) VALUES (?, 'access', ?, ?, ?)",
            {sha256Hex(access), account.id, tokens.expiresAt, sessionId});
  db_.query("INSERT INTO tokens (token_hash, kind, account_id, expires_at, session_id) VALUES (?, 'refresh', ?, ?, ?)",
            {sha256Hex(refresh), account.id, now + sessionInactivity, sessionId});
  return tokens;
}

AccountStore::Tokens AccountStore::signIn(const std::string &provider, const std::string &email) {
  const std::lock_guard lock(mutex_);
  Transaction transaction(db_);
  // The provider value identifies the account. On a repeated sign-in the insert does nothing, so
  // the fresh id is dropped and the select returns the stored id and email.
  db_.query(
      "INSERT INTO accounts (id, provider, email, created_at) VALUES (?, ?, ?, ?) "
      "ON CONFLICT (provider) DO NOTHING",
      {randomUuid(), provider, email, clock_()});
  const auto rows = db_.query("SELECT id, email, provider FROM accounts WHERE provider = ?", {provider});
  const Account account{text(rows.at(0).at(0)), text(rows.at(0).at(1)), text(rows.at(0).at(2))};
  const Tokens tokens = issueTokens(account, randomUuid(), randomSecret(), randomSecret());
  transaction.commit();
  return tokens;
}

std::variant<AccountStore::Tokens, AccountStore::Refusal> AccountStore::refresh(const std::string &refreshToken) {
  const std::lock_guard lock(mutex_);
  Transaction transaction(db_);
  const auto rows = db_.query(
      "SELECT accounts.id, accounts.email, accounts.provider, tokens.session_id, tokens.expires_at, "
      "tokens.rotated_at FROM tokens JOIN accounts ON accounts.id = tokens.account_id "
      "WHERE tokens.token_hash = ? AND tokens.kind = 'refresh'",
      {sha256Hex(refreshToken)});
  if (rows.empty()) return Refusal{"invalid_grant", "Invalid Refresh Token: Refresh Token Not Found"};
  auto outcome = reissue(rows.front(), refreshToken);
  // Committed for a refusal as well, because reissue may have deleted the session's tokens and a
  // rollback would bring them back.
  transaction.commit();
  return outcome;
}

// The successors of a refresh token are derived from it under the
// service's key: a repeated use answers the same pair, and the service
// stores none of them in the clear.
std::variant<AccountStore::Tokens, AccountStore::Refusal> AccountStore::reissue(const SqliteDb::Row &row,
                                                                                const std::string &refreshToken) {
  const Account account{text(row[0]), text(row[1]), text(row[2])};
  const std::string &sessionId = text(row[3]);
  const std::int64_t now = clock_();
  // The two labels keep the access and refresh tokens different although both come from the same
  // token and key.
  const std::string access = keyedDigest(rotationKey_, "access:" + refreshToken);
  const std::string refresh = keyedDigest(rotationKey_, "refresh:" + refreshToken);
  const auto endSession = [&](const char *why) {
    db_.query("DELETE FROM tokens WHERE session_id = ? AND account_id = ?", {sessionId, account.id});
    return Refusal{"invalid_grant", std::string("Invalid Refresh Token: ") + why};
  };
  if (std::get<std::int64_t>(row[4]) <= now) return endSession("Session Expired");
  // Zero means not yet used. The row is marked, not deleted, because a second use can only be
  // recognised while it exists.
  if (std::get<std::int64_t>(row[5]) == 0) {
    db_.query("UPDATE tokens SET rotated_at = ? WHERE token_hash = ?", {now, sha256Hex(refreshToken)});
    return issueTokens(account, sessionId, access, refresh);
  }
  // Used before: while its successor is unused, the client never got the
  // reply (the service ended, the connection broke) and gets it again;
  // after that the token is a stale copy, and the session ends.
  const auto successor =
      db_.query("SELECT rotated_at FROM tokens WHERE token_hash = ? AND kind = 'refresh'", {sha256Hex(refresh)});
  // Say R0 gave R1. Using R0 again is answered while R1 has rotated_at 0; once R1 has been used,
  // or its row is gone, R0 ends the session, including tokens issued after R1.
  if (successor.empty() || std::get<std::int64_t>(successor[0][0]) != 0) return endSession("Already Used");
  // The access token's row may have been swept or may still be there, so it is inserted or
  // extended: issued at 1000 it expires at 4600, and a repeat at 2000 moves that to 5600. The
  // refresh token keeps its expiry.
  db_.query(
      "INSERT INTO tokens (token_hash, kind, account_id, expires_at, session_id) VALUES (?, 'access', ?, ?, ?) "
      "ON CONFLICT (token_hash) DO UPDATE SET expires_at = excluded.expires_at",
      {sha256Hex(access), account.id, now + accessLifetime, sessionId});
  return Tokens{access, refresh, now + accessLifetime, account};
}

std::optional<AccountStore::Session> AccountStore::sessionForAccess(const std::string &accessToken) {
  const std::lock_guard lock(mutex_);
  // A token expiring exactly now is already invalid, matching the sweep's boundary.
  const auto rows = db_.query(
      "SELECT accounts.id, accounts.email, accounts.provider, tokens.session_id FROM tokens "
      "JOIN accounts ON accounts.id = tokens.account_id "
      "WHERE tokens.token_hash = ? AND tokens.kind = 'access' AND tokens.expires_at > ?",
      {sha256Hex(accessToken), clock_()});
  if (rows.empty()) return std::nullopt;
  return Session{{text(rows[0][0]), text(rows[0][1]), text(rows[0][2])}, text(rows[0][3])};
}

void AccountStore::signOut(const Session &session, Scope scope) {
  const std::lock_guard lock(mutex_);
  if (scope == Scope::Global) {
    db_.query("DELETE FROM tokens WHERE account_id = ?", {session.account.id});
  } else {
    // Both forms stay within the account, which matters for Others: the session id comparison
    // alone would match other accounts' tokens.
    db_.query(scope == Scope::Local ? "DELETE FROM tokens WHERE account_id = ? AND session_id = ?"
                                    : "DELETE FROM tokens WHERE account_id = ? AND session_id <> ?",
              {session.account.id, session.id});
  }
}

bool AccountStore::deleteAccount(const std::string &accountId) {
  const std::lock_guard lock(mutex_);
  Transaction transaction(db_);
  // Tokens and allowance rows go with the account through the cascades.
  db_.query("DELETE FROM accounts WHERE id = ?", {accountId});
  const bool deleted = db_.changes() > 0;
  transaction.commit();
  return deleted;
}

AccountStore::Allowance AccountStore::takeAllowance(const std::string &accountId, std::int64_t limit) {
  const std::lock_guard lock(mutex_);
  Transaction transaction(db_);
  const std::string month = thisMonth();
  db_.query("DELETE FROM allowance WHERE account_id = ? AND day <> ?", {accountId, month});
  db_.query(
      "INSERT INTO allowance (account_id, day, used) VALUES (?, ?, 0) "
      "ON CONFLICT (account_id, day) DO NOTHING",
      {accountId, month});
  // The limit is tested inside the update, so a spent allowance changes no row and is not granted.
  // With limit 50, a count of 49 becomes 50 and is granted with 0 remaining; the next call leaves
  // 50 and is refused.
  db_.query("UPDATE allowance SET used = used + 1 WHERE account_id = ? AND day = ? AND used < ?",
            {accountId, month, limit});
  const bool granted = db_.changes() > 0;
  const auto rows = db_.query("SELECT used FROM allowance WHERE account_id = ? AND day = ?", {accountId, month});
  transaction.commit();
  const std::int64_t used = std::get<std::int64_t>(rows.at(0).at(0));
  // The count can exceed a limit that was lowered: 50 used against 20 gives 0 remaining, not -30.
  return {granted, std::max<std::int64_t>(limit - used, 0), limit};
}

void AccountStore::returnAllowance(const std::string &accountId) {
  const std::lock_guard lock(mutex_);
  // The guard keeps the count from going below zero, and an account without a row for the month is
  // left alone.
  db_.query("UPDATE allowance SET used = used - 1 WHERE account_id = ? AND day = ? AND used > 0",
            {accountId, thisMonth()});
}

}  // namespace vornel::services
