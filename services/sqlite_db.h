#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace vornel::services {

// A failure of the database itself (disk full, corrupt file): the request
// that met it gets a 500, nothing else.
struct DatabaseError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One SQLite connection. Every statement takes its values as bound
// parameters; no text is ever pasted into SQL.
class SqliteDb {
 public:
  using Value = std::variant<std::int64_t, std::string>;
  using Row = std::vector<Value>;

  explicit SqliteDb(const std::string &path);
  ~SqliteDb();
  SqliteDb(const SqliteDb &) = delete;
  SqliteDb &operator=(const SqliteDb &) = delete;

  // Runs a script of statements without parameters (the schema).
  void script(const char *sql);
  // Runs one statement with its parameters; answers every row it yields.
  std::vector<Row> query(const char *sql, const std::vector<Value> &parameters = {});
  // Rows changed by the last statement.
  std::int64_t changes() const;

 private:
  [[noreturn]] void fail(const char *what) const;

  sqlite3 *db_ = nullptr;
};

}  // namespace vornel::services
