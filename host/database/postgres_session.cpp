#include "postgres_session.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string_view>

namespace hx::database {

namespace {

using namespace std::chrono_literals;

// How long a cancelled query may take to answer before its connection is given up.
constexpr auto kCancelGrace = 2s;
// The longest wait on the socket between two looks at the stop check.
constexpr int kStopCheckMilliseconds = 20;
// The server's code for a query ended by statement_timeout or a cancel request.
constexpr std::string_view kQueryCanceled = "57014";

// The milliseconds left until the deadline, rounded up; 0 once it has passed.
long long MillisecondsLeft(Clock::time_point deadline) {
  const auto left = deadline - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  return std::chrono::ceil<std::chrono::milliseconds>(left).count();
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// The first line of libpq's message about a lost or refused connection, without the part
// naming the server's socket or host ("connection to server on socket "..." failed: "), which
// comes from the conninfo; the lines after it are hints.
std::string ConnectionMessage(const char* message) {
  std::string text = message ? message : "";
  constexpr std::string_view kFailed = "failed: ";
  if (text.rfind("connection to server", 0) == 0) {
    const auto at = text.find(kFailed);
    if (at != std::string::npos) text.erase(0, at + kFailed.size());
  }
  text.erase(std::min(text.find('\n'), text.size()));
  return "PostgreSQL: " + Trimmed(std::move(text));
}

bool IsCancel(const PGresult* result) {
  const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
  return state && state == kQueryCanceled;
}

Value IntegerValue(std::string_view text) {
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size())
    return Value::OfText(std::string(text));
  return Value::OfInteger(number);
}

}  // namespace

PostgresSession::PostgresSession(std::string conninfo) : conninfo_(std::move(conninfo)) {}

PostgresSession::~PostgresSession() {
  Close();
}

bool PostgresSession::Prepare(const std::string& sql, Clock::time_point deadline,
                              const StopCheck& stop, Shape* shape) {
  cancelled_ = false;
  return OnLiveConnection(deadline, stop, [&] { return PrepareHere(sql, deadline, stop, shape); });
}

bool PostgresSession::Start(const std::string& sql, const std::vector<PostgresParameter>& values,
                            Clock::time_point deadline, const StopCheck& stop) {
  Abandon();
  cancelled_ = false;
  return OnLiveConnection(deadline, stop, [&] { return SetStatementTimeout(deadline, stop); }) &&
         PrepareHere(sql, deadline, stop, nullptr) && Begin(sql, values, deadline, stop);
}

bool PostgresSession::OnLiveConnection(Clock::time_point deadline, const StopCheck& stop,
                                       const std::function<bool()>& first) {
  const bool reused = connection_ && PQstatus(connection_) == CONNECTION_OK;
  if (!reused && !Connect(deadline, stop)) return false;
  try {
    return first();
  } catch (const DatabaseError&) {
    // Lost (not refused) on a connection that sat idle: the server dropped it meanwhile.
    if (!reused || connection_) throw;
  }
  return Connect(deadline, stop) && first();
}

bool PostgresSession::PrepareHere(const std::string& sql, Clock::time_point deadline,
                                  const StopCheck& stop, Shape* shape) {
  auto found = prepared_.find(sql);
  if (found != prepared_.end() && !shape) return true;
  const std::string name =
      found != prepared_.end() ? found->second : "hx" + std::to_string(prepared_.size() + 1);
  if (found == prepared_.end()) {
    if (!PQsendPrepare(connection_, name.c_str(), sql.c_str(), 0, nullptr)) Lose();
    if (!Finish(deadline, stop)) return false;
    prepared_.emplace(sql, name);
  }
  if (shape) {
    if (!PQsendDescribePrepared(connection_, name.c_str())) Lose();
    if (!Finish(deadline, stop, shape)) return false;
  }
  return true;
}

bool PostgresSession::Begin(const std::string& sql, const std::vector<PostgresParameter>& values,
                            Clock::time_point deadline, const StopCheck& stop) {
  std::vector<const char*> texts;
  std::vector<int> lengths;
  std::vector<int> formats;
  for (const auto& value : values) {
    texts.push_back(value.bytes ? value.bytes->data() : nullptr);
    lengths.push_back(value.bytes ? static_cast<int>(value.bytes->size()) : 0);
    formats.push_back(value.binary ? 1 : 0);
  }
  const std::string& name = prepared_.at(sql);
  if (!PQsendQueryPrepared(connection_, name.c_str(), static_cast<int>(values.size()), texts.data(),
                           lengths.data(), formats.data(), 0))
    Lose();
  // Rows arrive one by one.
  PQsetSingleRowMode(connection_);
  busy_ = true;
  const Wait flushed = Flush(deadline, stop);
  if (flushed == Wait::Lost) Lose();
  if (flushed == Wait::Stopped) {
    Drain();
    return false;
  }
  return true;
}

Step PostgresSession::Next(Clock::time_point deadline, const StopCheck& stop) {
  ClearRow();
  if (!busy_) return Step::Done;
  if (cancelled_ || (stop && stop()) || MillisecondsLeft(deadline) == 0) {
    Drain();
    return Step::Stopped;
  }
  for (;;) {
    const Wait wait = AwaitResult(deadline, stop);
    if (wait == Wait::Stopped) {
      Drain();
      return Step::Stopped;
    }
    if (wait == Wait::Lost) Lose();
    PGresult* result = PQgetResult(connection_);
    if (!result) {
      busy_ = false;
      if (PQstatus(connection_) == CONNECTION_BAD) Lose();
      return Step::Done;
    }
    switch (PQresultStatus(result)) {
      case PGRES_SINGLE_TUPLE:
        row_ = result;
        return Step::Row;
      case PGRES_TUPLES_OK:
      case PGRES_COMMAND_OK:
        PQclear(result);
        continue;
      default:
        if (IsCancel(result)) {
          // The server's statement_timeout, or a Cancel: the page's limit either way.
          PQclear(result);
          SkipResults();
          return Step::Stopped;
        }
        SkipResults();
        Fail(result);
    }
  }
}

Value PostgresSession::Column(int column) const {
  if (!row_ || column < 0 || column >= PQnfields(row_))
    throw DatabaseError("PostgreSQL: no such column in the row");
  if (PQgetisnull(row_, 0, column)) return Value();
  const std::string_view text(PQgetvalue(row_, 0, column),
                              static_cast<std::size_t>(PQgetlength(row_, 0, column)));
  switch (PQftype(row_, column)) {
    case 16:  // bool
      return Value::OfInteger(text == "t" ? 1 : 0);
    case 20:  // int8
    case 21:  // int2
    case 23:  // int4
    case 26:  // oid
      return IntegerValue(text);
    case 700:   // float4
    case 701:   // float8
    case 1700:  // numeric
      return Value::OfReal(std::strtod(std::string(text).c_str(), nullptr));
    case 17: {  // bytea, in its text form
      std::size_t length = 0;
      unsigned char* bytes =
          PQunescapeBytea(reinterpret_cast<const unsigned char*>(text.data()), &length);
      if (!bytes) throw DatabaseError("PostgreSQL: out of memory");
      Value blob = Value::OfText(std::string(reinterpret_cast<const char*>(bytes), length),
                                 Value::Kind::Blob);
      PQfreemem(bytes);
      return blob;
    }
    default:
      return Value::OfText(std::string(text));
  }
}

void PostgresSession::Abandon() {
  ClearRow();
  if (busy_) Drain();
}

void PostgresSession::Cancel() {
  cancelled_ = true;
  std::lock_guard lock(cancelGuard_);
  // An idle connection has nothing to cancel, and a late cancel would hit its next query.
  if (cancelKey_ && busy_) {
    char error[256];
    PQcancel(cancelKey_, error, sizeof error);
  }
}

bool PostgresSession::Connect(Clock::time_point deadline, const StopCheck& stop) {
  Close();
  // The conninfo is expanded from dbname; a name the site did not choose comes first, so that
  // the conninfo's own overrides it, and the encoding last, since texts are read as UTF-8.
  const char* const keywords[] = {"application_name", "dbname", "client_encoding", nullptr};
  const char* const settings[] = {"hxhost", conninfo_.c_str(), "UTF8", nullptr};
  connection_ = PQconnectStartParams(keywords, settings, 1);
  if (!connection_) throw DatabaseError("PostgreSQL: out of memory");
  if (PQstatus(connection_) == CONNECTION_BAD) Lose();
  for (PostgresPollingStatusType status = PGRES_POLLING_WRITING; status != PGRES_POLLING_OK;
       status = PQconnectPoll(connection_)) {
    if (status == PGRES_POLLING_FAILED) Lose();
    const Wait wait = WaitFor(status == PGRES_POLLING_WRITING, deadline, stop);
    if (wait == Wait::Lost) Lose();
    if (wait == Wait::Stopped) {
      Close();
      return false;
    }
  }
  if (PQsetnonblocking(connection_, 1) != 0) Lose();
  std::lock_guard lock(cancelGuard_);
  cancelKey_ = PQgetCancel(connection_);
  return true;
}

void PostgresSession::Close() {
  ClearRow();
  busy_ = false;
  {
    std::lock_guard lock(cancelGuard_);
    if (cancelKey_) PQfreeCancel(cancelKey_);
    cancelKey_ = nullptr;
  }
  if (connection_) PQfinish(connection_);
  connection_ = nullptr;
  prepared_.clear();
}

bool PostgresSession::SetStatementTimeout(Clock::time_point deadline, const StopCheck& stop) {
  const long long left = MillisecondsLeft(deadline);
  if (left == 0) return false;
  const std::string milliseconds = std::to_string(left);
  const char* const values[] = {milliseconds.c_str()};
  if (!PQsendQueryParams(connection_,
                         "SELECT pg_catalog.set_config('statement_timeout', $1, false)", 1, nullptr,
                         values, nullptr, nullptr, 0))
    Lose();
  return Finish(deadline, stop);
}

PostgresSession::Wait PostgresSession::WaitFor(bool writing, Clock::time_point deadline,
                                               const StopCheck& stop) {
  pollfd socket{PQsocket(connection_), static_cast<short>(writing ? POLLIN | POLLOUT : POLLIN), 0};
  if (socket.fd < 0) return Wait::Lost;
  for (;;) {
    if (cancelled_ || (stop && stop())) return Wait::Stopped;
    const long long left = MillisecondsLeft(deadline);
    if (left == 0) return Wait::Stopped;
    const int ready =
        ::poll(&socket, 1, static_cast<int>(std::min<long long>(left, kStopCheckMilliseconds)));
    if (ready > 0) return Wait::Ready;
    // The page's timer raises a signal at its deadline: poll again, and look at the time.
    if (ready < 0 && errno != EINTR) return Wait::Lost;
  }
}

PostgresSession::Wait PostgresSession::Flush(Clock::time_point deadline, const StopCheck& stop) {
  for (;;) {
    const int left = PQflush(connection_);
    if (left == 0) return Wait::Ready;
    if (left < 0) return Wait::Lost;
    const Wait wait = WaitFor(true, deadline, stop);
    if (wait != Wait::Ready) return wait;
    if (!PQconsumeInput(connection_)) return Wait::Lost;
  }
}

PostgresSession::Wait PostgresSession::AwaitResult(Clock::time_point deadline,
                                                   const StopCheck& stop) {
  while (PQisBusy(connection_)) {
    const Wait wait = WaitFor(false, deadline, stop);
    if (wait != Wait::Ready) return wait;
    if (!PQconsumeInput(connection_)) return Wait::Lost;
  }
  return Wait::Ready;
}

bool PostgresSession::Finish(Clock::time_point deadline, const StopCheck& stop, Shape* shape) {
  busy_ = true;  // until its results are read: a Cancel may reach it
  Wait wait = Flush(deadline, stop);
  PGresult* failure = nullptr;
  while (wait == Wait::Ready) {
    wait = AwaitResult(deadline, stop);
    if (wait != Wait::Ready) break;
    PGresult* result = PQgetResult(connection_);
    if (!result) break;
    const ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
      if (shape) {
        shape->parameters = PQnparams(result);
        shape->columns.clear();
        for (int column = 0; column < PQnfields(result); ++column)
          shape->columns.emplace_back(PQfname(result, column));
      }
      PQclear(result);
    } else if (!failure) {
      failure = result;
    } else {
      PQclear(result);
    }
  }
  if (wait == Wait::Stopped) {
    if (failure) PQclear(failure);
    Drain();
    return false;
  }
  busy_ = false;
  if (wait == Wait::Lost) {
    if (failure) PQclear(failure);
    Lose();
  }
  if (failure) {
    if (IsCancel(failure)) {
      PQclear(failure);
      return false;
    }
    Fail(failure);
  }
  if (PQstatus(connection_) == CONNECTION_BAD) Lose();
  return true;
}

void PostgresSession::ClearRow() {
  if (row_) PQclear(row_);
  row_ = nullptr;
}

// Ends the request the page can no longer wait for: the server is asked to cancel it, and its
// answer read (briefly) so that the connection serves the next request; a server that does not
// answer in time costs the connection instead.
void PostgresSession::Drain() {
  ClearRow();
  {
    std::lock_guard lock(cancelGuard_);
    if (cancelKey_) {
      char error[256];
      PQcancel(cancelKey_, error, sizeof error);
    }
  }
  SkipResults();
  // The stop is taken: a Cancel that came for this request ends no later one.
  cancelled_ = false;
}

// Reads and drops what is left of the request's results.
void PostgresSession::SkipResults() {
  busy_ = false;
  if (!connection_) return;
  const auto grace = Clock::now() + kCancelGrace;
  for (;;) {
    bool ready = true;
    while (ready && PQisBusy(connection_)) {
      pollfd socket{PQsocket(connection_), POLLIN, 0};
      const long long left = MillisecondsLeft(grace);
      const int polled = left == 0 ? 0 : ::poll(&socket, 1, static_cast<int>(left));
      if (polled < 0 && errno == EINTR) continue;
      ready = polled > 0 && PQconsumeInput(connection_);
    }
    if (!ready) {
      Close();
      return;
    }
    PGresult* result = PQgetResult(connection_);
    if (!result) break;
    PQclear(result);
  }
  if (PQstatus(connection_) == CONNECTION_BAD) Close();
}

void PostgresSession::Fail(PGresult* result) {
  const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
  std::string message = "PostgreSQL: " + Trimmed(primary ? primary : PQresultErrorMessage(result));
  PQclear(result);
  if (connection_ && PQstatus(connection_) == CONNECTION_BAD) Close();
  throw DatabaseError(message);
}

void PostgresSession::Lose() {
  std::string message =
      ConnectionMessage(connection_ ? PQerrorMessage(connection_) : "out of memory");
  Close();
  throw DatabaseError(message);
}

}  // namespace hx::database
