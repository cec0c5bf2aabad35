#pragma once

// What the server keeps of one connection, shared by libmicrohttpd's callbacks
// (connection_glue.cpp) and the head deadline's thread (head_deadline.cpp).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "http/request_body.h"

namespace hx::host {

// What the server keeps per connection: the raw target of the request being read. It lives from
// the connection's start to its close, so a request that libmicrohttpd answers by itself (a head
// too large) leaves nothing behind.
struct ConnectionState {
  std::string target;
  bool targetTooLong = false;  // its target or query is beyond the limits: 414
  bool headSeen = false;
  bool answered = false;

  // A POST's body being read, and what it took of the servers's body budget.
  std::unique_ptr<BodyReader> body;
  std::uint64_t bodyTaken = 0;

  // What the observer is told of the request: set only when there is one.
  std::string remoteAddress;
  std::string method;
  std::string version;
  std::string referrer;
  std::string userAgent;
  std::chrono::steady_clock::time_point requestStart;
  unsigned status = 0;  // of the answer queued; 0: none yet
  std::uint64_t bodyBytes = 0;
  bool fromFile = false;
  bool fromPage = false;
  std::string_view locale;   // HttpReply::locale, which outlives the connection
  std::string requestId;     // made when the request line is read (HttpRequest::requestId)
  bool requestOpen = false;  // its request line is read and its answer not yet reported
  // Set while the handler runs for the request, under the mutex, so that another thread may read
  // the target meanwhile (a drain that timed out names the requests that hold their threads).
  std::mutex handlerMutex;
  bool inHandler = false;

  // Guarded by the HeadWatch's mutex.
  int socket = -1;
  ConnectionState* previous = nullptr;
  ConnectionState* next = nullptr;
  // Set by the connection's own thread without the mutex (twice per request), read by the
  // watch under it: a deadline read a moment late closes a connection at most a check late.
  std::atomic<bool> awaitingHead = true;
  std::atomic<bool> keptAlive = false;  // answered at least once and open for the next request
  std::atomic<std::chrono::steady_clock::rep> headDeadline = 0;  // steady_clock ticks
  // Whoever moves bodyPhase on from kReading answers the request: the watch with 408 when the
  // body is late, the connection's thread once it is read.
  enum BodyPhase : int { kNoBody, kReading, kTimedOut, kRead };
  std::atomic<int> bodyPhase = kNoBody;
  std::atomic<std::chrono::steady_clock::rep> bodyDeadline = 0;
};

}  // namespace hx::host
