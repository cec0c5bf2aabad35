#include "http/head_deadline.h"

#include <sys/ioctl.h>
#include <sys/socket.h>

#include "request_target.h"

namespace hx::host {

HeadWatch::HeadWatch(unsigned seconds, ServerObserver* observer)
    : limit_(std::chrono::seconds(seconds)), observer_(observer) {
  if (seconds != 0) thread_ = std::thread([this] { Run(); });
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
    const auto now = Clock::now().time_since_epoch().count();
    for (ConnectionState* state = first_; state; state = state->next) {
      if (state->awaitingHead && state->socket >= 0 && state->headDeadline <= now) {
        ::shutdown(state->socket, SHUT_RDWR);
        state->awaitingHead = false;  // once is enough
        if (observer_) observer_->ClosedByLimit(ClosedBy::HeadDeadline);
      }
    }
  }
}

}  // namespace hx::host
