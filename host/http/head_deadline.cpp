#include "http/head_deadline.h"

#include <sys/ioctl.h>
#include <sys/socket.h>

#include <ctime>

#include "request_target.h"

namespace hx::host {

HeadWatch::HeadWatch(unsigned seconds, unsigned bodySeconds, std::string timeoutHead,
                     std::string timeoutBody, ServerObserver* observer)
    : limit_(std::chrono::seconds(seconds)),
      bodyLimit_(std::chrono::seconds(bodySeconds)),
      watchesBodies_(bodySeconds != 0),
      timeoutHead_(std::move(timeoutHead)),
      timeoutBody_(std::move(timeoutBody)),
      observer_(observer) {
  if (seconds != 0 || bodySeconds != 0) thread_ = std::thread([this] { Run(); });
}

HeadWatch::~HeadWatch() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void HeadWatch::Add(ConnectionState& state, int socket) noexcept {
  const std::lock_guard lock(mutex_);
  state.socket = socket;
  state.headDeadline = Deadline();
  state.awaitingHead = true;
  state.next = first_;
  if (first_) first_->previous = &state;
  first_ = &state;
  ++open_;
}

void HeadWatch::Remove(ConnectionState& state) noexcept {
  const std::lock_guard lock(mutex_);
  if (state.previous) {
    state.previous->next = state.next;
  } else if (first_ == &state) {
    first_ = state.next;
  }
  if (state.next) state.next->previous = state.previous;
  state.previous = state.next = nullptr;
  state.socket = -1;
  --open_;
}

std::size_t HeadWatch::Open() noexcept {
  const std::lock_guard lock(mutex_);
  return open_;
}

std::vector<std::string> HeadWatch::PathsInHandler() {
  std::vector<std::string> paths;
  const std::lock_guard lock(mutex_);
  for (ConnectionState* state = first_; state; state = state->next) {
    const std::lock_guard handler(state->handlerMutex);
    if (state->inHandler) paths.emplace_back(SplitTarget(state->target).path);
  }
  return paths;
}

void HeadWatch::CloseIdle() noexcept {
  const std::lock_guard lock(mutex_);
  for (ConnectionState* state = first_; state; state = state->next) {
    int pending = 0;
    if (state->awaitingHead && state->keptAlive && state->socket >= 0 &&
        ::ioctl(state->socket, FIONREAD, &pending) == 0 && pending == 0) {
      ::shutdown(state->socket, SHUT_RDWR);
      state->awaitingHead = false;
    }
  }
}

void HeadWatch::Run() {
  // Checking four times a second closes a connection at most a quarter second late.
  constexpr auto period = std::chrono::milliseconds(250);
  std::unique_lock lock(mutex_);
  while (!wake_.wait_for(lock, period, [this] { return stopping_; })) {
    CheckDeadlines(Clock::now().time_since_epoch().count());
  }
}

// Under the mutex.
void HeadWatch::CheckDeadlines(Clock::rep now) noexcept {
  for (ConnectionState* state = first_; state; state = state->next) {
    if (state->socket < 0) continue;
    if (limit_.count() != 0 && state->awaitingHead && state->headDeadline <= now) {
      ::shutdown(state->socket, SHUT_RDWR);
      state->awaitingHead = false;  // once is enough
      if (observer_) observer_->ClosedByLimit(ClosedBy::HeadDeadline);
    }
    int reading = ConnectionState::kReading;
    if (watchesBodies_ && state->bodyPhase == reading && state->bodyDeadline <= now &&
        state->bodyPhase.compare_exchange_strong(reading, ConnectionState::kTimedOut)) {
      AnswerLateBody(*state);
    }
  }
}

// Nothing of the answer has been sent while the body is read (the connection's thread queues it
// only once the body is in, and the phase says it never will), so the watch writes the whole
// answer itself. A client that does not read it loses it: the write does not wait. Shutting the
// socket down makes libmicrohttpd close the connection.
void HeadWatch::AnswerLateBody(ConnectionState& state) noexcept {
  char date[64] = "";
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  if (::gmtime_r(&now, &parts)) {
    std::strftime(date, sizeof date, "Date: %a, %d %b %Y %H:%M:%S GMT\r\n", &parts);
  }
  try {
    const std::string answer = timeoutHead_ + date + "\r\n" + timeoutBody_;
    ::send(state.socket, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  } catch (...) {
    // no memory: the connection is closed without an answer
  }
  ::shutdown(state.socket, SHUT_RDWR);
}

}  // namespace hx::host
