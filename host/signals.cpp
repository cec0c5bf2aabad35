/*
 * Turns process signals into an orderly server stop. BlockHostSignals has to run first, in a
 * thread whose mask the later ones inherit, so that the signals stay pending until
 * ServeUntilStopped collects them synchronously. That loop moves from serving, through an optional
 * delay, to draining, and returns once the drain has finished.
 */
#include "signals.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <string>
#include <thread>

#include "error_log.h"

namespace hx::host {

sigset_t BlockHostSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  // Threads inherit the mask of their creator, so one started before this call could still take a
  // signal by its default action and end the process.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  return signals;
}

void ServeUntilStopped(const sigset_t& signals, HttpServer& server, const StopPlan& plan,
                       ErrorLog& log) {
  using Clock = std::chrono::steady_clock;
  enum class Phase { Serving, LameDuck, Draining } phase = Phase::Serving;
  Clock::time_point lameDuckEnd;
  // The drain runs on its own thread, so that this one still answers SIGHUP meanwhile.
  std::atomic<bool> drained = false;
  std::thread drain;
  const auto startDrain = [&] {
    // Leaving the earlier phases here keeps this to one call: assigning over a still joinable
    // std::thread would terminate the process.
    phase = Phase::Draining;
    log.Write(Severity::Info, "stopping: draining the connections");
    drain = std::thread([&] {
      if (!server.Drain(std::chrono::seconds(plan.drainTimeoutSeconds))) {
        log.Write(Severity::Warning, "closing the connections still open after " +
                                         std::to_string(plan.drainTimeoutSeconds) + " s");
      }
      drained = true;
    });
  };
  while (!(phase == Phase::Draining && drained)) {
    int received = -1;
    if (phase == Phase::Serving) {
      if (sigwait(&signals, &received) != 0) continue;
    } else {
      // Wakes up now and then to see whether the lame duck or the drain is over.
      const std::chrono::nanoseconds wait =
          phase == Phase::LameDuck ? lameDuckEnd - Clock::now() : std::chrono::milliseconds(20);
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait);
      // With 1.5 s left this gives 1 s and 500000000 ns; a deadline already past is clamped to
      // zero, which polls without blocking.
      timespec timeout{static_cast<std::time_t>(std::max<long long>(seconds.count(), 0)),
                       static_cast<long>(std::max<long long>((wait - seconds).count(), 0))};
      // A timeout returns -1, which matches no signal below, so only the phase checks run.
      received = sigtimedwait(&signals, nullptr, &timeout);
    }
    if (received == SIGHUP) {
      if (plan.reopenLogs) plan.reopenLogs();
    } else if (received == SIGTERM || received == SIGINT) {
      if (phase == Phase::Serving && received == SIGTERM && plan.drainDelaySeconds != 0) {
        phase = Phase::LameDuck;
        lameDuckEnd = Clock::now() + std::chrono::seconds(plan.drainDelaySeconds);
        if (plan.enterLameDuck) plan.enterLameDuck();
        log.Write(Severity::Info, "stopping: the health path answers 503 for " +
                                      std::to_string(plan.drainDelaySeconds) +
                                      " s, then the drain begins");
      } else if (phase != Phase::Draining) {
        if (plan.enterLameDuck) plan.enterLameDuck();
        startDrain();
      }
    }
    if (phase == Phase::LameDuck && Clock::now() >= lameDuckEnd) startDrain();
  }
  drain.join();
}

}  // namespace hx::host
