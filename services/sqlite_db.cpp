#include "sqlite_db.h"

#include <cstring>
#include <memory>

namespace vornel::services {

namespace {

// SQLite names a database's journal, write-ahead log and shared memory
// after the database's full path, which it finds by resolving symbolic
// links: a database named through its folder's descriptor
// ("/proc/self/fd/N/accounts.db") would have them made and removed by the
// folder's name again. This is the system's own file system but for that:
// an absolute name stays as it is given.
const char *namesAsGiven() {
  static const char *const name = [] {
    static sqlite3_vfs *const plain = sqlite3_vfs_find(nullptr);
    static sqlite3_vfs kept = *plain;
    kept.zName = "vornel-names-as-given";
    kept.xFullPathname = [](sqlite3_vfs *, const char *given, int size, char *full) {
      if (given[0] != '/') return plain->xFullPathname(plain, given, size, full);
      if (std::strlen(given) >= std::size_t(size)) return SQLITE_CANTOPEN;
      std::strcpy(full, given);
      return SQLITE_OK;
    };
    sqlite3_vfs_register(&kept, 0);
    return kept.zName;
  }();
  return name;
}

}  // namespace

SqliteDb::SqliteDb(const std::string &path) {
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      namesAsGiven()) != SQLITE_OK) {
    const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    throw DatabaseError("cannot open " + path + ": " + message);
  }
  // Another service starting for the same user may hold the file a moment.
  sqlite3_busy_timeout(db_, 5000);
}

SqliteDb::~SqliteDb() { sqlite3_close(db_); }

void SqliteDb::fail(const char *what) const { throw DatabaseError(std::string(what) + ": " + sqlite3_errmsg(db_)); }

void SqliteDb::script(const char *sql) {
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail("database script");
}

std::vector<SqliteDb::Row> SqliteDb::query(const char *sql, const std::vector<Value> &parameters) {
  sqlite3_stmt *raw = nullptr;
  if (sqlite3_prepare_v2(db_, sql, -1, &raw, nullptr) != SQLITE_OK) fail("database statement");
  const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> statement(raw, sqlite3_finalize);
  for (size_t i = 0; i < parameters.size(); ++i) {
    const int index = int(i) + 1;
    const int bound = std::holds_alternative<std::int64_t>(parameters[i])
                          ? sqlite3_bind_int64(raw, index, std::get<std::int64_t>(parameters[i]))
                          : sqlite3_bind_text(raw, index, std::get<std::string>(parameters[i]).data(),
                                              int(std::get<std::string>(parameters[i]).size()), SQLITE_TRANSIENT);
    if (bound != SQLITE_OK) fail("database parameter");
  }
  std::vector<Row> rows;
  for (;;) {
    const int step = sqlite3_step(raw);
    if (step == SQLITE_DONE) return rows;
    if (step != SQLITE_ROW) fail("database step");
    Row row;
    for (int column = 0; column < sqlite3_column_count(raw); ++column) {
      if (sqlite3_column_type(raw, column) == SQLITE_INTEGER) {
        row.emplace_back(std::int64_t(sqlite3_column_int64(raw, column)));
      } else {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(raw, column));
        row.emplace_back(std::string(text ? text : ""));
      }
    }
    rows.push_back(std::move(row));
  }
}

std::int64_t SqliteDb::changes() const { return sqlite3_changes64(db_); }

}  // namespace vornel::services
