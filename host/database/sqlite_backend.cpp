// SQLite: one connection per thread to the file, read-only unless the option says sqlite-rw.
// A step's limits reach into SQLite through its progress handler, which SQLite calls every few
// hundred virtual machine instructions (a recursive query that never yields a row included);
// Cancel is sqlite3_interrupt, the one call SQLite allows from another thread.

#include <sqlite3.h>

#include <atomic>

#include "backend.h"

namespace hx::database {
namespace {

// Virtual machine instructions between two looks at the clock and the stop check.
constexpr int kProgressInstructions = 1000;

// The text comes from the connection's last error, so call this straight after the failed call,
// before anything else uses the same handle.
[[noreturn]] void Fail(sqlite3* db, std::string_view what) {
  throw DatabaseError(std::string(what) + ": " + sqlite3_errmsg(db));
}

// The limits of the running step, kept once per connection and shared by its statements.
// SqliteStatement::Next fills them in, Progress reads them, and cancelled is atomic because Cancel
// sets it from another thread.
struct Budget {
  Clock::time_point deadline;
  // Borrowed from the caller of Next and null between steps, so Progress cannot follow a pointer
  // to a check that is gone.
  const StopCheck* stop = nullptr;
  std::atomic<bool> cancelled{false};
};

// Owns the prepared statement but only borrows the handle and the budget, so it may not be stepped
// once its connection is destroyed.
class SqliteStatement : public Statement {
 public:
  SqliteStatement(sqlite3* db, sqlite3_stmt* statement, Budget& budget)
      : db_(db), statement_(statement), budget_(budget) {}
  ~SqliteStatement() override { sqlite3_finalize(statement_); }

  int ParameterCount() const override { return sqlite3_bind_parameter_count(statement_); }
  int ColumnCount() const override { return sqlite3_column_count(statement_); }
  std::string ColumnName(int column) const override {
    const char* name = sqlite3_column_name(statement_, column);
    return name ? name : "";
  }

  // sqlite3_reset alone keeps the bound values. Clearing them as well makes a parameter that is
  // not bound again read as NULL instead of as the last run's value.
  void Reset() override {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }

  // Parameters count from 1, and a number out of range comes back as an error code that Fail turns
  // into a DatabaseError. SQLITE_TRANSIENT has SQLite copy the bytes, so the value need not
  // outlive the call.
  void Bind(int parameter, const Value& value) override {
    int code = SQLITE_OK;
    switch (value.kind) {
      case Value::Kind::Null:
        code = sqlite3_bind_null(statement_, parameter);
        break;
      case Value::Kind::Integer:
        code = sqlite3_bind_int64(statement_, parameter, value.integer);
        break;
      case Value::Kind::Real:
        code = sqlite3_bind_double(statement_, parameter, value.real);
        break;
      case Value::Kind::Text:
        code = sqlite3_bind_text64(statement_, parameter, value.text.data(), value.text.size(),
                                   SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
      case Value::Kind::Blob:
        code = sqlite3_bind_blob64(statement_, parameter, value.text.data(), value.text.size(),
                                   SQLITE_TRANSIENT);
        break;
    }
    if (code != SQLITE_OK) Fail(db_, "binding a value");
  }

  // Lends the caller's deadline and stop check to the progress handler for just this one step,
  // then sorts the result code into a row, the end, a stop or a thrown error.
  Step Next(Clock::time_point deadline, const StopCheck& stop) override {
    budget_.deadline = deadline;
    budget_.stop = &stop;
    const int code = sqlite3_step(statement_);
    budget_.stop = nullptr;
    if (code == SQLITE_ROW) return Step::Row;
    if (code == SQLITE_DONE) return Step::Done;
    // Reading and clearing the flag in one operation keeps a stop that ended this step from ending
    // the next one too. With the flag set, even a code other than SQLITE_INTERRUPT, such as a busy
    // database, counts as a stop.
    const bool cancelled = budget_.cancelled.exchange(false);
    if (code == SQLITE_INTERRUPT || cancelled) {
      // Ends the broken-off run. The bindings stay, so a further Next would begin again at the
      // first row.
      sqlite3_reset(statement_);
      return Step::Stopped;
    }
    Fail(db_, "running a statement");
  }

  // The kind follows the value stored in this row, not the column's declared type, since SQLite
  // lets one column hold different types from row to row.
  Value Column(int column) const override {
    switch (sqlite3_column_type(statement_, column)) {
      case SQLITE_INTEGER:
        return Value::OfInteger(sqlite3_column_int64(statement_, column));
      case SQLITE_FLOAT:
        return Value::OfReal(sqlite3_column_double(statement_, column));
      case SQLITE_TEXT: {
        // The text is fetched before its length because fetching may convert it, and the length
        // must be that of the converted bytes. Passing the length keeps zero bytes inside the
        // text.
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        return Value::OfText(std::string(bytes, sqlite3_column_bytes(statement_, column)));
      }
      case SQLITE_BLOB: {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement_, column));
        const int size = sqlite3_column_bytes(statement_, column);
        // SQLite returns a null pointer for a blob of no bytes, which std::string must not be
        // given.
        return Value::OfText(std::string(bytes ? bytes : "", size), Value::Kind::Blob);
      }
      default:
        return {};
    }
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* statement_;
  Budget& budget_;
};

class SqliteConnection : public Connection {
 public:
  explicit SqliteConnection(const DatabaseOption& option) {
    const int flags =
        (option.writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX;
    // A failed open normally still leaves a handle that holds the message, so the message is
    // copied before the handle is closed. The close belongs here because a constructor that throws
    // never reaches its destructor.
    if (sqlite3_open_v2(option.target.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw DatabaseError("database " + option.name + " (SQLite) does not open: " + message);
    }
    // A writer elsewhere holds its lock briefly; a page waits for it within its own time only.
    sqlite3_busy_timeout(db_, 100);
    // SQLite keeps the address of budget_ and passes it to Progress, so the budget has to stay in
    // place as long as the handle is in use.
    sqlite3_progress_handler(db_, kProgressInstructions, &SqliteConnection::Progress, &budget_);
  }
  // With sqlite3_close_v2 a statement that is not yet finalized keeps the handle alive, so its own
  // destructor can still run afterwards.
  ~SqliteConnection() override { sqlite3_close_v2(db_); }

  std::unique_ptr<Statement> Prepare(const std::string& sql) override {
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()),
                           SQLITE_PREPARE_PERSISTENT, &statement, &tail) != SQLITE_OK) {
      Fail(db_, "preparing a statement");
    }
    // Empty text or a lone comment prepares without an error but yields no statement.
    if (!statement) throw DatabaseError("a statement holds no SQL");
    // The tail is what follows the first statement. Blanks and semicolons may remain, so "SELECT
    // 1; ;" passes, while "SELECT 1; SELECT 2" is refused, and so is a comment after the
    // semicolon.
    if (tail && *tail != '\0' &&
        std::string_view(tail).find_first_not_of(" \t\r\n;") != std::string_view::npos) {
      // No SqliteStatement owns it yet, so it is finalized by hand before the throw.
      sqlite3_finalize(statement);
      throw DatabaseError("a statement is one SQL statement");
    }
    return std::make_unique<SqliteStatement>(db_, statement, budget_);
  }

  void Cancel() override {
    // The flag is set before the interrupt so that the Next being interrupted finds it and clears
    // it. In the other order it could be set after that step had returned and stop a later one.
    budget_.cancelled = true;
    sqlite3_interrupt(db_);
  }

  // data_version changes when another connection commits; this connection's own changes count
  // through total_changes.
  std::optional<std::uint64_t> DataVersion() override {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA data_version", -1, &statement, nullptr) != SQLITE_OK) {
      return std::nullopt;
    }
    std::optional<std::uint64_t> version;
    if (sqlite3_step(statement) == SQLITE_ROW) {
      // The commit counter fills the upper half and this connection's changes the lower:
      // data_version 3 with 5 changes gives 3 * 2^32 + 5 = 12884901893. The number only means
      // something compared with an earlier one from the same connection.
      version = (static_cast<std::uint64_t>(sqlite3_column_int64(statement, 0)) << 32) ^
                static_cast<std::uint64_t>(sqlite3_total_changes64(db_));
    }
    sqlite3_finalize(statement);
    return version;
  }

  std::string Placeholder(int parameter) const override { return "?" + std::to_string(parameter); }

 private:
  // Returning nonzero makes SQLite end the step with SQLITE_INTERRUPT. A passed deadline or a
  // positive stop check is recorded in cancelled, so Next reports Stopped. An empty stop check is
  // skipped, not called.
  static int Progress(void* data) {
    auto& budget = *static_cast<Budget*>(data);
    if (budget.cancelled) return 1;
    if (Clock::now() >= budget.deadline || (budget.stop && *budget.stop && (*budget.stop)())) {
      budget.cancelled = true;
      return 1;
    }
    return 0;
  }

  sqlite3* db_ = nullptr;
  Budget budget_;
};

class SqliteBackend : public Backend {
 public:
  explicit SqliteBackend(DatabaseOption option) : option_(std::move(option)) {}
  std::unique_ptr<Connection> Open() const override {
    return std::make_unique<SqliteConnection>(option_);
  }
  std::string Describe() const override { return "database " + option_.name + " (SQLite)"; }

 private:
  DatabaseOption option_;
};

}  // namespace

std::unique_ptr<Backend> OpenSqlite(const DatabaseOption& option) {
  auto backend = std::make_unique<SqliteBackend>(option);
  backend->Open();  // a file that does not open is the host's error at start, not a page's
  return backend;
}

}  // namespace hx::database
