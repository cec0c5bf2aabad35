#include "page_timer.h"

#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <mutex>

namespace hx::scripting {
namespace {

// Every few milliseconds after the deadline the signal comes again, until the page ends: a signal
// that lands while the interpreter clears its own trap flag is answered by the next one.
constexpr long kRepeatNs = 10'000'000;

// What the handler reads: atomics without locks, so reading them in a signal handler is sound.
struct Slot {
  std::atomic<lua_State*> page{nullptr};
  std::atomic<lua_State*> running{nullptr};
  std::atomic<lua_Hook> hook{nullptr};
  std::atomic<bool> passed{false};
};

constinit thread_local Slot slot;

// The thread's timer, made on the thread's first page and deleted when the thread ends.
struct ThreadTimer {
  timer_t id{};
  bool made = false;
  bool failed = false;
  std::chrono::steady_clock::time_point deadline{};  // the one armed, for an outer run
  ~ThreadTimer() {
    if (made) timer_delete(id);
  }
};

thread_local ThreadTimer threadTimer;

int DeadlineSignal() {
  return SIGRTMIN + 3;
}

void OnDeadline(int) {
  slot.passed.store(true, std::memory_order_relaxed);
  const lua_Hook hook = slot.hook.load(std::memory_order_relaxed);
  if (!hook) return;
  lua_State* page = slot.page.load(std::memory_order_relaxed);
  lua_State* running = slot.running.load(std::memory_order_relaxed);
  if (page) lua_sethook(page, hook, LUA_MASKCOUNT, 1);
  if (running && running != page) lua_sethook(running, hook, LUA_MASKCOUNT, 1);
}

bool MakeThreadTimer() {
  if (threadTimer.made) return true;
  if (threadTimer.failed) return false;
  static std::once_flag installed;
  static bool handlerInstalled = false;
  std::call_once(installed, [] {
    struct sigaction action {};
    action.sa_handler = OnDeadline;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    handlerInstalled = sigaction(DeadlineSignal(), &action, nullptr) == 0;
  });
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, DeadlineSignal());
  sigevent event{};
  event.sigev_notify = SIGEV_THREAD_ID;
  event.sigev_signo = DeadlineSignal();
  event._sigev_un._tid = static_cast<pid_t>(::syscall(SYS_gettid));
  if (!handlerInstalled || pthread_sigmask(SIG_UNBLOCK, &signals, nullptr) != 0 ||
      timer_create(CLOCK_MONOTONIC, &event, &threadTimer.id) != 0) {
    threadTimer.failed = true;
    return false;
  }
  threadTimer.made = true;
  return true;
}

// steady_clock is CLOCK_MONOTONIC on Linux, so its time points are the timer's.
timespec ToTimespec(std::chrono::steady_clock::time_point when) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch());
  timespec at{};
  at.tv_sec = static_cast<time_t>(ns.count() / 1'000'000'000);
  at.tv_nsec = static_cast<long>(ns.count() % 1'000'000'000);
  return at;
}

void Arm(std::chrono::steady_clock::time_point deadline) {
  itimerspec setting{};
  setting.it_value = ToTimespec(deadline);
  if (setting.it_value.tv_sec == 0 && setting.it_value.tv_nsec == 0) setting.it_value.tv_nsec = 1;
  setting.it_interval.tv_nsec = kRepeatNs;
  timer_settime(threadTimer.id, TIMER_ABSTIME, &setting, nullptr);
}

// A signal already raised is delivered when this call returns to the thread, so after it none of
// the disarmed run's signals is left.
void Disarm() {
  const itimerspec off{};
  timer_settime(threadTimer.id, 0, &off, nullptr);
}

}  // namespace

DeadlineTimer::DeadlineTimer(lua_State* page, lua_Hook hook,
                             std::chrono::steady_clock::time_point deadline) {
  if (!MakeThreadTimer()) return;
  armed_ = true;
  outerPage_ = slot.page.load();
  outerRunning_ = slot.running.load();
  outerHook_ = slot.hook.load();
  outerPassed_ = slot.passed.load();
  outerDeadline_ = threadTimer.deadline;
  if (outerPage_) Disarm();
  slot.passed.store(false);
  slot.page.store(page);
  slot.running.store(page);
  slot.hook.store(hook);
  threadTimer.deadline = deadline;
  Arm(deadline);
}

DeadlineTimer::~DeadlineTimer() {
  if (!armed_) return;
  Disarm();
  slot.hook.store(outerHook_);
  slot.page.store(outerPage_);
  slot.running.store(outerRunning_);
  slot.passed.store(outerPassed_);
  threadTimer.deadline = outerDeadline_;
  if (outerPage_) Arm(outerDeadline_);
}

bool DeadlinePassed() {
  return slot.passed.load();
}

lua_State* EnterCoroutine(lua_State* co, lua_Hook hook) {
  lua_State* previous = slot.running.exchange(co);
  // After the store: a signal from here on sets the hook of `co` itself.
  if (slot.passed.load()) lua_sethook(co, hook, LUA_MASKCOUNT, 1);
  return previous;
}

lua_State* RunningCoroutine() {
  return slot.running.load();
}

}  // namespace hx::scripting
