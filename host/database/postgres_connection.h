#pragma once

// One connection to PostgreSQL, driven without blocking so that the page's limits reach into
// every query: each request is sent, the socket polled until the page's deadline and the query
// cancelled past it, the server's own statement_timeout set to the page's remaining time
// besides (so a query ends even while the host is not looking), and every row read charged to
// the page's memory as it arrives (single-row mode), not after the whole answer is in.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct pg_conn;
struct pg_result;

namespace hx::host::database {

// What one query may spend of its page.
struct QueryBudget {
  // When the page's time is up.
  std::chrono::steady_clock::time_point deadline;
  // Adds the bytes of a row read to the page's memory; false past its limit. None: no limit.
  std::function<bool(std::size_t)> charge;
};

// How a query ended. Time and Memory are the page's limits; Failed is the server's refusal of
// the statement (the connection stays usable); Broken is a connection lost or never made (the
// next query opens a new one).
enum class QueryEnd : std::uint8_t { Done, Time, Memory, Failed, Broken };

// How a column's values read as Lua values: by the column's type, texts otherwise.
enum class ColumnKind : std::uint8_t { Text, Integer, Number, Boolean };

// A query's answer: its columns and its rows, each value as the server's text, nullopt for NULL.
struct PostgresRows {
  QueryEnd end = QueryEnd::Done;
  // The server's or libpq's message when the query Failed or Broke.
  std::string error;
  std::vector<std::string> names;
  std::vector<ColumnKind> kinds;
  // Row after row, names.size() values each.
  std::vector<std::optional<std::string>> values;

  // The number of rows.
  std::size_t RowCount() const { return names.empty() ? 0 : values.size() / names.size(); }
  // The value in row `row` (from 0) and column `column` (from 0).
  const std::optional<std::string>& Value(std::size_t row, std::size_t column) const {
    return values[row * names.size() + column];
  }
};

// A statement's parameter values as text, nullopt for NULL.
using PostgresValues = std::vector<std::optional<std::string>>;

class PostgresConnection {
 public:
  // Connects on the first Run, not here. The conninfo must have passed RefusedConninfo.
  explicit PostgresConnection(std::string conninfo);
  ~PostgresConnection();
  PostgresConnection(const PostgresConnection&) = delete;
  PostgresConnection& operator=(const PostgresConnection&) = delete;

  // Runs the statement (numbered placeholders, $1...) with the values as its parameters. Each
  // distinct statement is prepared once on the connection; a connection found broken is opened
  // anew first, and one the server dropped while it sat idle is opened anew and tried once more.
  PostgresRows Run(std::string_view sql, const PostgresValues& values, const QueryBudget& budget);

  // Whether the connection is open (it may still turn out to be dropped on its next use).
  bool Connected() const;

 private:
  // How waiting on the socket ended.
  enum class Wait : std::uint8_t { Ready, Late, Lost };

  bool Connect(const QueryBudget& budget, PostgresRows& rows);
  void Close();
  bool SetStatementTimeout(const QueryBudget& budget, PostgresRows& rows);
  bool Prepare(std::string_view sql, const std::string& name, const QueryBudget& budget,
               PostgresRows& rows);
  void Query(const std::string& name, const PostgresValues& values, const QueryBudget& budget,
             PostgresRows& rows);

  Wait WaitFor(bool writing, std::chrono::steady_clock::time_point deadline) const;
  bool Flush(const QueryBudget& budget, PostgresRows& rows);
  bool Collect(const QueryBudget& budget, PostgresRows* into, PostgresRows& rows);
  Wait AwaitResult(std::chrono::steady_clock::time_point deadline);
  bool TakeRow(const pg_result* result, const QueryBudget& budget, PostgresRows& rows);
  void Cancel(QueryEnd why, PostgresRows& rows);
  void Lose(PostgresRows& rows);

  std::string conninfo_;
  pg_conn* connection_ = nullptr;
  // The name each statement is prepared under on this connection, by its text.
  std::unordered_map<std::string, std::string> prepared_;
};

}  // namespace hx::host::database
