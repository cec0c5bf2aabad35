#pragma once

// One connection to PostgreSQL, driven without blocking so that the page's limits reach into
// every query: each request is sent, the socket polled until the page's deadline (asking the
// page's stop check between waits) and the query cancelled past it, and the server's own
// statement_timeout is set to the page's remaining time besides, so that a query ends even
// while the host is not reading. Rows come one at a time (libpq's single-row mode), so a page
// that stops reading stops the server, and no answer is held whole before the page sees it.

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "backend.h"

struct pg_conn;
struct pg_result;
struct pg_cancel;

namespace hx::database {

// A parameter's value as libpq takes it: text, or bytes in binary form (a blob); none is NULL.
struct PostgresParameter {
  std::optional<std::string> bytes;
  bool binary = false;
};

class PostgresSession {
 public:
  // Connects when first used, not here. The conninfo has passed RefusedConninfo.
  explicit PostgresSession(std::string conninfo);
  ~PostgresSession();
  PostgresSession(const PostgresSession&) = delete;
  PostgresSession& operator=(const PostgresSession&) = delete;

  // What a prepared statement takes and gives.
  struct Shape {
    int parameters = 0;
    std::vector<std::string> columns;
  };

  // Prepares the statement (numbered placeholders, $1...) on this session, once per connection,
  // and describes it. False when the deadline passed or the stop check said so first; a
  // DatabaseError when the server refuses it or the connection fails.
  bool Prepare(const std::string& sql, Clock::time_point deadline, const StopCheck& stop,
               Shape* shape = nullptr);
  // Runs the statement with the values, preparing it first where this connection has not. A
  // connection found broken is opened anew first, and one the server dropped while it sat idle
  // is opened anew and tried once more (nothing had run on it). False as Prepare.
  bool Start(const std::string& sql, const std::vector<PostgresParameter>& values,
             Clock::time_point deadline, const StopCheck& stop);
  // The started statement's next row. Stopped: the query was cancelled and the session is free.
  Step Next(Clock::time_point deadline, const StopCheck& stop);
  // A value of the current row, by its column's type: integers and booleans as integers, floats
  // and numerics as reals, bytea as a blob, the rest as text.
  Value Column(int column) const;
  // Ends a started statement before its last row, so that the session serves the next.
  void Abandon();
  // Whether a started statement still has rows to read.
  bool Busy() const { return busy_; }
  // From any thread: the wait on this session ends, and the server is asked to cancel.
  void Cancel();

 private:
  // How waiting on the socket ended: ready, stopped (deadline, stop check, Cancel), or lost.
  enum class Wait : std::uint8_t { Ready, Stopped, Lost };

  // Runs `first` (a request that changes nothing) on an open connection, opening one first
  // where there is none, and again on a new one when the server had dropped the old one.
  bool OnLiveConnection(Clock::time_point deadline, const StopCheck& stop,
                        const std::function<bool()>& first);
  bool PrepareHere(const std::string& sql, Clock::time_point deadline, const StopCheck& stop,
                   Shape* shape);
  bool Connect(Clock::time_point deadline, const StopCheck& stop);
  void Close();
  bool Begin(const std::string& sql, const std::vector<PostgresParameter>& values,
             Clock::time_point deadline, const StopCheck& stop);
  bool SetStatementTimeout(Clock::time_point deadline, const StopCheck& stop);
  Wait WaitFor(bool writing, Clock::time_point deadline, const StopCheck& stop);
  Wait Flush(Clock::time_point deadline, const StopCheck& stop);
  Wait AwaitResult(Clock::time_point deadline, const StopCheck& stop);
  // Reads the results of a request that gives no rows; false when stopped.
  bool Finish(Clock::time_point deadline, const StopCheck& stop, Shape* shape = nullptr);
  void ClearRow();
  void Drain();
  void SkipResults();
  [[noreturn]] void Fail(pg_result* result);
  [[noreturn]] void Lose();

  std::string conninfo_;
  pg_conn* connection_ = nullptr;
  pg_result* row_ = nullptr;  // the current row of a started statement
  std::atomic<bool> busy_{false};
  // The name each statement is prepared under on this connection, by its text.
  std::unordered_map<std::string, std::string> prepared_;
  // What Cancel, from another thread, reaches: the flag the waits read and the server's cancel
  // key, both guarded against the connection closing meanwhile.
  std::atomic<bool> cancelled_{false};
  std::mutex cancelGuard_;
  pg_cancel* cancelKey_ = nullptr;
};

}  // namespace hx::database
