#include "postgres_connection.h"

#include <libpq-fe.h>
#include <poll.h>

#include <cerrno>
#include <cstring>

namespace hx::host::database {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How long a cancelled query may take to answer before its connection is given up.
constexpr auto kCancelGrace = 2s;

// The server's code for a query ended by statement_timeout or a cancel request.
constexpr std::string_view kQueryCanceled = "57014";

// The milliseconds left until the deadline, rounded up; 0 once it has passed.
long long MillisecondsLeft(Clock::time_point deadline) {
  const auto left = deadline - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  return std::chrono::ceil<std::chrono::milliseconds>(left).count();
}

ColumnKind KindOf(Oid type) {
  switch (type) {
    case 16:  // bool
      return ColumnKind::Boolean;
    case 20:  // int8
    case 21:  // int2
    case 23:  // int4
    case 26:  // oid
      return ColumnKind::Integer;
    case 700:   // float4
    case 701:   // float8
    case 1700:  // numeric
      return ColumnKind::Number;
    default:
      return ColumnKind::Text;
  }
}

std::string Trimmed(const char* message) {
  std::string text = message ? message : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

void TakeColumns(const PGresult* result, PostgresRows& rows) {
  const int columns = PQnfields(result);
  for (int column = 0; column < columns; ++column) {
    rows.names.emplace_back(PQfname(result, column));
    rows.kinds.push_back(KindOf(PQftype(result, column)));
  }
}

}  // namespace

PostgresConnection::PostgresConnection(std::string conninfo) : conninfo_(std::move(conninfo)) {}

PostgresConnection::~PostgresConnection() {
  Close();
}

bool PostgresConnection::Connected() const {
  return connection_ && PQstatus(connection_) == CONNECTION_OK;
}

PostgresRows PostgresConnection::Run(std::string_view sql, const PostgresValues& values,
                                     const QueryBudget& budget) {
  PostgresRows rows;
  const bool reused = Connected();
  if (!reused && !Connect(budget, rows)) return rows;
  if (!SetStatementTimeout(budget, rows)) {
    // Nothing has run yet: a connection the server dropped while idle costs one new one.
    if (!reused || rows.end != QueryEnd::Broken) return rows;
    rows = PostgresRows();
    if (!Connect(budget, rows) || !SetStatementTimeout(budget, rows)) return rows;
  }
  auto prepared = prepared_.find(std::string(sql));
  if (prepared == prepared_.end()) {
    const std::string name = "hx" + std::to_string(prepared_.size() + 1);
    if (!Prepare(sql, name, budget, rows)) return rows;
    prepared = prepared_.emplace(std::string(sql), name).first;
  }
  Query(prepared->second, values, budget, rows);
  return rows;
}

bool PostgresConnection::Connect(const QueryBudget& budget, PostgresRows& rows) {
  Close();
  // The conninfo is expanded from dbname; a name the site did not choose comes first, so that
  // the conninfo's own overrides it, and the encoding last, since rows are read as UTF-8.
  const char* const keywords[] = {"application_name", "dbname", "client_encoding", nullptr};
  const char* const settings[] = {"hxhost", conninfo_.c_str(), "UTF8", nullptr};
  connection_ = PQconnectStartParams(keywords, settings, 1);
  if (!connection_ || PQstatus(connection_) == CONNECTION_BAD) {
    Lose(rows);
    return false;
  }
  for (PostgresPollingStatusType status = PGRES_POLLING_WRITING;;) {
    if (status == PGRES_POLLING_OK) break;
    if (status == PGRES_POLLING_FAILED) {
      Lose(rows);
      return false;
    }
    const Wait wait = WaitFor(status == PGRES_POLLING_WRITING, budget.deadline);
    if (wait != Wait::Ready) {
      if (wait == Wait::Late)
        rows.end = QueryEnd::Time;
      else
        Lose(rows);
      Close();
      return false;
    }
    status = PQconnectPoll(connection_);
  }
  if (PQsetnonblocking(connection_, 1) != 0) {
    Lose(rows);
    return false;
  }
  return true;
}

void PostgresConnection::Close() {
  if (connection_) PQfinish(connection_);
  connection_ = nullptr;
  prepared_.clear();
}

bool PostgresConnection::SetStatementTimeout(const QueryBudget& budget, PostgresRows& rows) {
  const long long left = MillisecondsLeft(budget.deadline);
  if (left == 0) {
    rows.end = QueryEnd::Time;
    return false;
  }
  const std::string milliseconds = std::to_string(left);
  const char* const values[] = {milliseconds.c_str()};
  if (!PQsendQueryParams(connection_,
                         "SELECT pg_catalog.set_config('statement_timeout', $1, false)", 1, nullptr,
                         values, nullptr, nullptr, 0)) {
    Lose(rows);
    return false;
  }
  return Flush(budget, rows) && Collect(budget, nullptr, rows);
}

bool PostgresConnection::Prepare(std::string_view sql, const std::string& name,
                                 const QueryBudget& budget, PostgresRows& rows) {
  if (!PQsendPrepare(connection_, name.c_str(), std::string(sql).c_str(), 0, nullptr)) {
    Lose(rows);
    return false;
  }
  return Flush(budget, rows) && Collect(budget, nullptr, rows);
}

void PostgresConnection::Query(const std::string& name, const PostgresValues& values,
                               const QueryBudget& budget, PostgresRows& rows) {
  std::vector<const char*> texts;
  texts.reserve(values.size());
  for (const auto& value : values) texts.push_back(value ? value->c_str() : nullptr);
  if (!PQsendQueryPrepared(connection_, name.c_str(), static_cast<int>(texts.size()), texts.data(),
                           nullptr, nullptr, 0)) {
    Lose(rows);
    return;
  }
  // Rows arrive one by one, each charged as it comes.
  PQsetSingleRowMode(connection_);
  if (Flush(budget, rows)) Collect(budget, &rows, rows);
}

PostgresConnection::Wait PostgresConnection::WaitFor(bool writing,
                                                     Clock::time_point deadline) const {
  pollfd socket{PQsocket(connection_), static_cast<short>(writing ? POLLIN | POLLOUT : POLLIN), 0};
  if (socket.fd < 0) return Wait::Lost;
  for (;;) {
    const long long left = MillisecondsLeft(deadline);
    if (left == 0) return Wait::Late;
    const int ready = ::poll(&socket, 1, static_cast<int>(std::min(left, 60'000LL)));
    if (ready > 0) return Wait::Ready;
    // The page's timer raises a signal at its deadline: poll again, and see the time.
    if (ready < 0 && errno != EINTR) return Wait::Lost;
  }
}

bool PostgresConnection::Flush(const QueryBudget& budget, PostgresRows& rows) {
  for (;;) {
    const int left = PQflush(connection_);
    if (left == 0) return true;
    if (left < 0) {
      Lose(rows);
      return false;
    }
    const Wait wait = WaitFor(true, budget.deadline);
    if (wait == Wait::Late) {
      Cancel(QueryEnd::Time, rows);
      return false;
    }
    if (wait == Wait::Lost || !PQconsumeInput(connection_)) {
      Lose(rows);
      return false;
    }
  }
}

PostgresConnection::Wait PostgresConnection::AwaitResult(Clock::time_point deadline) {
  while (PQisBusy(connection_)) {
    const Wait wait = WaitFor(false, deadline);
    if (wait != Wait::Ready) return wait;
    if (!PQconsumeInput(connection_)) return Wait::Lost;
  }
  return Wait::Ready;
}

// Reads what the server answers to the last request until libpq has no more results; rows go
// to `into` (none: they are not wanted). False when the request did not succeed.
bool PostgresConnection::Collect(const QueryBudget& budget, PostgresRows* into,
                                 PostgresRows& rows) {
  bool failed = false;
  for (;;) {
    const Wait wait = AwaitResult(budget.deadline);
    if (wait == Wait::Late) {
      Cancel(QueryEnd::Time, rows);
      return false;
    }
    if (wait == Wait::Lost) {
      Lose(rows);
      return false;
    }
    PGresult* result = PQgetResult(connection_);
    if (!result) break;
    const ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK) {
      if (into && into->names.empty()) TakeColumns(result, *into);
      if (into && status == PGRES_SINGLE_TUPLE && !TakeRow(result, budget, *into)) {
        PQclear(result);
        Cancel(QueryEnd::Memory, rows);
        return false;
      }
    } else if (status != PGRES_COMMAND_OK && !failed) {
      failed = true;
      const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
      rows.end = state && state == kQueryCanceled ? QueryEnd::Time : QueryEnd::Failed;
      rows.error = Trimmed(PQresultErrorMessage(result));
    }
    PQclear(result);
  }
  if (PQstatus(connection_) == CONNECTION_BAD) {
    Lose(rows);
    return false;
  }
  if (failed) rows.values.clear();
  return !failed;
}

bool PostgresConnection::TakeRow(const PGresult* result, const QueryBudget& budget,
                                 PostgresRows& rows) {
  const int columns = PQnfields(result);
  std::size_t bytes = 0;
  for (int column = 0; column < columns; ++column)
    bytes += sizeof(std::optional<std::string>) +
             static_cast<std::size_t>(PQgetlength(result, 0, column));
  if (budget.charge && !budget.charge(bytes)) return false;
  for (int column = 0; column < columns; ++column) {
    if (PQgetisnull(result, 0, column)) {
      rows.values.emplace_back();
    } else {
      rows.values.emplace_back(std::in_place, PQgetvalue(result, 0, column),
                               static_cast<std::size_t>(PQgetlength(result, 0, column)));
    }
  }
  return true;
}

// Ends the query the page can no longer wait for: the server is asked to cancel it and its
// answer read (briefly) so that the connection serves the next query; a server that does not
// answer in time costs the connection instead.
void PostgresConnection::Cancel(QueryEnd why, PostgresRows& rows) {
  rows.end = why;
  rows.error.clear();
  rows.values.clear();
  if (PGcancel* cancel = PQgetCancel(connection_)) {
    char error[256];
    PQcancel(cancel, error, sizeof error);
    PQfreeCancel(cancel);
  }
  const auto grace = Clock::now() + kCancelGrace;
  for (;;) {
    if (AwaitResult(grace) != Wait::Ready) {
      Close();
      return;
    }
    PGresult* result = PQgetResult(connection_);
    if (!result) break;
    PQclear(result);
  }
  if (PQstatus(connection_) == CONNECTION_BAD) Close();
}

void PostgresConnection::Lose(PostgresRows& rows) {
  rows.end = QueryEnd::Broken;
  rows.error = Trimmed(connection_ ? PQerrorMessage(connection_) : "out of memory");
  rows.values.clear();
  Close();
}

}  // namespace hx::host::database
