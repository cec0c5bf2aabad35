#pragma once

// The head and body deadlines: a small thread that closes connections whose request head is
// late, answers 408 for a body that is late, and the list of open connections it watches.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "http/connection_state.h"
#include "http_server.h"

namespace hx::host {

// Closes connections whose request head is late: a small thread shuts down the socket of every
// connection past its deadline, and libmicrohttpd then closes it as it would any broken one.
// The same list tells how many connections are open and which are idle, for a drain.
// The connections form an intrusive list, so the callbacks allocate nothing. A connection leaves
// the list in libmicrohttpd's CLOSED notification, which it gives before it closes the socket;
// under the one mutex the thread therefore never shuts down a socket number already handed to
// another connection.
class HeadWatch {
 public:
  using Clock = std::chrono::steady_clock;

  // The answer to a late body: its head's lines, to which the watch adds Date and the blank
  // line, and its body.
  HeadWatch(unsigned seconds, unsigned bodySeconds, std::string timeoutHead,
            std::string timeoutBody, ServerObserver* observer);
  HeadWatch(const HeadWatch&) = delete;
  HeadWatch& operator=(const HeadWatch&) = delete;
  ~HeadWatch();

  // The callbacks call these; a mutex of this kind does not fail to lock here, and should it,
  // ending the process beats leaving a stale socket number in the list.
  void Add(ConnectionState& state, int socket) noexcept;
  void Remove(ConnectionState& state) noexcept;

  // The head is in: the deadline does not cover reading the body or answering.
  void HeadComplete(ConnectionState& state) noexcept { state.awaitingHead = false; }

  // A body is to be read, from now until the body deadline.
  void BodyStarted(ConnectionState& state) noexcept {
    state.bodyDeadline = (Clock::now() + bodyLimit_).time_since_epoch().count();
    state.bodyPhase = ConnectionState::kReading;
  }
  // The body is read: true when the connection's thread answers, false when the watch answered
  // already (408).
  static bool BodyRead(ConnectionState& state) noexcept {
    int reading = ConnectionState::kReading;
    return state.bodyPhase.compare_exchange_strong(reading, ConnectionState::kRead);
  }

  // The answer is sent: a kept-alive connection has the same time again for its next head.
  void AnswerSent(ConnectionState& state) noexcept {
    state.headDeadline = Deadline();
    state.keptAlive = true;
    state.awaitingHead = true;
  }

  std::size_t Open() noexcept;

  std::vector<std::string> PathsInHandler();

  // Shuts down every kept-alive connection that waits for its next request with nothing sent
  // yet. A connection not answered yet keeps its chance: its client has just connected, or its
  // head is on the way.
  void CloseIdle() noexcept;

 private:
  void Run();
  void CheckDeadlines(Clock::rep now) noexcept;
  void AnswerLateBody(ConnectionState& state) noexcept;

  Clock::rep Deadline() const noexcept {
    return (Clock::now() + limit_).time_since_epoch().count();
  }

  const Clock::duration limit_;
  const Clock::duration bodyLimit_;
  const bool watchesBodies_;
  const std::string timeoutHead_;
  const std::string timeoutBody_;
  ServerObserver* const observer_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  ConnectionState* first_ = nullptr;
  std::size_t open_ = 0;
  std::thread thread_;
};

}  // namespace hx::host
