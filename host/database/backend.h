#pragma once

// The databases a site's pages read (--database NAME=KIND:TARGET). Each kind of database is a
// backend behind this interface: it opens connections, and a connection prepares statements
// that take their values as parameters and give rows one step at a time. A step keeps the page's
// limits: it ends with Step::Stopped at the deadline or when the page's stop check says so, and
// Cancel ends it from another thread. Pages never see this layer: they run the statements the
// site declares (statements.h) by name.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace hx::database {

// A failure of the database itself: it cannot be opened, a statement does not prepare, a step
// fails. The text is the backend's message, which may name the statement but never a conninfo.
class DatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One value bound to a parameter or read from a column.
struct Value {
  enum class Kind : std::uint8_t { Null, Integer, Real, Text, Blob };
  Kind kind = Kind::Null;
  std::int64_t integer = 0;
  double real = 0;
  std::string text = {};  // a Text's or a Blob's bytes

  static Value OfInteger(std::int64_t number) {
    Value value;
    value.kind = Kind::Integer;
    value.integer = number;
    return value;
  }
  static Value OfReal(double number) {
    Value value;
    value.kind = Kind::Real;
    value.real = number;
    return value;
  }
  static Value OfText(std::string bytes, Kind kind = Kind::Text) {
    Value value;
    value.kind = kind;
    value.text = std::move(bytes);
    return value;
  }
  friend bool operator==(const Value&, const Value&) = default;
};

using Clock = std::chrono::steady_clock;

// How a step ended.
enum class Step : std::uint8_t {
  Row,      // a row is there to read
  Done,     // no more rows
  Stopped,  // the deadline passed, the stop check said so, or Cancel was called
};

// Asked now and then while a step runs: true ends it with Step::Stopped (the page ran out of time
// or memory). Must be cheap; called on the stepping thread.
using StopCheck = std::function<bool()>;

class Statement {
 public:
  virtual ~Statement() = default;

  // Parameters and columns count from 1 and 0 respectively, as in the SQL and in a row.
  virtual int ParameterCount() const = 0;
  virtual int ColumnCount() const = 0;
  virtual std::string ColumnName(int column) const = 0;

  // Ends the last run and clears its values; the statement stays prepared for the next run.
  virtual void Reset() = 0;
  virtual void Bind(int parameter, const Value& value) = 0;
  // Runs on to the next row, within the deadline and the stop check.
  virtual Step Next(Clock::time_point deadline, const StopCheck& stop) = 0;
  // The current row's value (after Next gave Step::Row).
  virtual Value Column(int column) const = 0;
};

class Connection {
 public:
  virtual ~Connection() = default;

  // Prepares the text once; the connection's owner keeps the statement for later runs.
  virtual std::unique_ptr<Statement> Prepare(const std::string& sql) = 0;
  // From any thread: the step running on this connection ends with Step::Stopped.
  virtual void Cancel() = 0;
  // A number that changes whenever the database's data may have changed (SQLite: PRAGMA
  // data_version and the file); nothing when the backend cannot tell, and then a row count is
  // never kept.
  virtual std::optional<std::uint64_t> DataVersion() = 0;
  // The text of the n-th parameter (from 1) in this backend's SQL: "?3" (SQLite), "$3".
  virtual std::string Placeholder(int parameter) const = 0;
};

// One configured database: opens connections to it, one per thread that uses it.
class Backend {
 public:
  virtual ~Backend() = default;

  virtual std::unique_ptr<Connection> Open() const = 0;
  // What the log and the pages' errors may say of the database: its kind and name, never its
  // conninfo.
  virtual std::string Describe() const = 0;
};

// --database NAME=KIND:TARGET, read (database_option.cpp).
struct DatabaseOption {
  enum class Kind : std::uint8_t { Sqlite, Postgresql };
  std::string name;  // how the site's statements and Server.Database name it
  Kind kind = Kind::Sqlite;
  std::string target;     // SQLite: the file; PostgreSQL: the conninfo (never logged, never shown)
  bool writable = false;  // SQLite: sqlite-rw: opens the file for writing; else read-only
};

// Reads one --database value; nothing and `error` set (never quoting the target, which may be
// a conninfo) when it is not one. A PostgreSQL conninfo holding a password is refused: the
// password belongs in libpq's passfile or to peer authentication.
std::optional<DatabaseOption> ParseDatabaseOption(std::string_view text, std::string& error);

// The backend of an option; a DatabaseError when the database cannot be opened.
std::unique_ptr<Backend> OpenSqlite(const DatabaseOption& option);      // sqlite_backend.cpp
std::unique_ptr<Backend> OpenPostgresql(const DatabaseOption& option);  // postgresql_backend.cpp
std::unique_ptr<Backend> OpenBackend(const DatabaseOption& option);     // either, by its kind

}  // namespace hx::database
