#pragma once

// How the host program waits for its signals: SIGHUP reopens the access log, SIGTERM starts a
// lame-duck phase and then the drain, SIGINT the drain at once.

#include <signal.h>

#include <functional>

#include "http_server.h"

namespace hx::host {

class ErrorLog;

// Blocks SIGTERM, SIGINT and SIGHUP in this thread and so in every thread started after it;
// call it first, so that the signals reach only ServeUntilStopped.
sigset_t BlockHostSignals();

struct StopPlan {
  unsigned drainDelaySeconds = 5;    // lame duck: serving as usual, the health path 503
  unsigned drainTimeoutSeconds = 5;  // then the drain's time for the requests in flight
  std::function<void()> reopenLogs;
  std::function<void()> enterLameDuck;
};

// Returns once the server is drained (or the drain time is over). SIGHUP is served throughout;
// during the lame duck a second SIGTERM, or a SIGINT, starts the drain at once.
void ServeUntilStopped(const sigset_t& signals, HttpServer& server, const StopPlan& plan,
                       ErrorLog& log);

}  // namespace hx::host
