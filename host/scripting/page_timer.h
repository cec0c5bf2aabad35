#pragma once

// The page's time limit without a hook on every instruction. Lua's count hook puts every
// instruction on the interpreter's slow path, whatever the count; so while the page is within its
// time no hook is set. A timer of the page's own thread raises a signal at the deadline, and its
// handler, on that thread, sets a count hook of 1 on the page's coroutine and on the coroutine
// running at that moment (the coroutine wrappers tell which). lua_sethook is written to be called
// from a signal handler (it sets plain fields, the mask last, and marks the active frames), and the
// handler does nothing else. The timer fires again every few milliseconds until the page ends, and
// it is disarmed before the page's state closes: the next page on the thread gets no signal of it.

#include <chrono>

extern "C" {
#include <lua.h>
}

namespace hx::scripting {

// Arms this thread's timer for the page while it lives; a run inside another (a data module a page
// reads first) arms it for itself and gives the outer run its timer back when it ends.
class DeadlineTimer {
 public:
  DeadlineTimer(lua_State* page, lua_Hook hook, std::chrono::steady_clock::time_point deadline);
  ~DeadlineTimer();
  DeadlineTimer(const DeadlineTimer&) = delete;
  DeadlineTimer& operator=(const DeadlineTimer&) = delete;

  // False when the thread has no timer (timer_create failed): the caller keeps a count hook.
  bool Armed() const { return armed_; }

 private:
  bool armed_ = false;
  lua_State* outerPage_ = nullptr;
  lua_State* outerRunning_ = nullptr;
  lua_Hook outerHook_ = nullptr;
  bool outerPassed_ = false;
  std::chrono::steady_clock::time_point outerDeadline_{};
};

// Whether the deadline's signal has come for the run on this thread.
bool DeadlinePassed();

// The coroutine about to run Lua code on this thread: the signal sets its hook too. When the
// deadline has passed already, its hook is set now. Returns the coroutine that was running.
lua_State* EnterCoroutine(lua_State* co, lua_Hook hook);

// The coroutine running Lua code on this thread, as EnterCoroutine last said (null outside a run).
lua_State* RunningCoroutine();

}  // namespace hx::scripting
