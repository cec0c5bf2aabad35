#pragma once

// The host's databases (--database) and the statements the site declares for them. Each thread
// keeps one connection per database, opened on its first use, and a small pool of prepared
// statements on it: a statement's text is prepared once per connection and reused. A run takes
// a prepared statement from the pool for as long as its rows are read and puts it back after.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "backend.h"
#include "statements.h"

namespace hx::database {

struct ThreadConnection;

// One run of a statement: its column names and its rows, one after another.
class Cursor {
 public:
  // Binds the values to the statement's parameters, from the first.
  Cursor(std::shared_ptr<ThreadConnection> connection, std::string sql,
         std::unique_ptr<Statement> statement, const std::vector<Value>& values);
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;
  // Puts the statement back in its connection's pool.
  ~Cursor();

  const std::vector<std::string>& Columns() const { return columns_; }
  // Reads the next row into Row(); a DatabaseError when the step fails.
  Step Next(Clock::time_point deadline, const StopCheck& stop);
  const std::vector<Value>& Row() const { return row_; }

 private:
  std::shared_ptr<ThreadConnection> connection_;
  std::string sql_;
  std::unique_ptr<Statement> statement_;
  std::vector<std::string> columns_;
  std::vector<Value> row_;
  bool done_ = false;
};

class Databases {
 public:
  // Opens each database once (a DatabaseError names the one that does not open).
  explicit Databases(const std::vector<DatabaseOption>& options);
  ~Databases();

  bool Has(std::string_view name) const;
  std::vector<std::string> Names() const;

  // Takes the site's declarations, made from `source` (its _sql.lua data; the same source
  // again changes nothing). Each statement is prepared once here on a connection of its
  // database, and its sort columns and key are looked for among its columns; what fails is left
  // out and named in the messages returned, as is a database the host was not given.
  std::vector<std::string> Declare(std::shared_ptr<const void> source, const Catalogue& catalogue);
  // Whether the declarations came from `source`.
  bool DeclaredFrom(const void* source) const;
  // The declaration of that statement; nothing when the site declares none of that name.
  std::optional<StatementDeclaration> Find(std::string_view database,
                                           std::string_view statement) const;

  // Runs the declared statement in that shape with `values` bound to its parameters, on this
  // thread's connection. A DatabaseError when the statement does not take that many values or
  // the database fails.
  std::unique_ptr<Cursor> Open(std::string_view database, const StatementDeclaration& declaration,
                               const Shape& shape, const std::vector<Value>& values);

  // The number of rows of the statement with those values, counted once per data version of
  // the database on this thread; nothing when it is not known (a backend that cannot tell its
  // versions counts every time). Stopped: nothing, and `stopped` set.
  std::optional<std::int64_t> Count(std::string_view database,
                                    const StatementDeclaration& declaration,
                                    const std::vector<Value>& values, Clock::time_point deadline,
                                    const StopCheck& stop, bool& stopped);

 private:
  std::shared_ptr<ThreadConnection> ConnectionFor(std::string_view database);

  const std::uint64_t id_;  // tells this instance's connections from others' on a thread
  std::vector<std::pair<std::string, std::unique_ptr<Backend>>> backends_;
  mutable std::mutex mutex_;
  std::shared_ptr<const void> source_;
  std::shared_ptr<const Catalogue> catalogue_;
};

}  // namespace hx::database
