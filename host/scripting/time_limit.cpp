// The page's time limit: the hook that ends a page past its deadline, and the stop that every
// limit ends a page with. The deadline's timer itself is page_timer.cpp; where the hook is set for
// a run, RunScope (page_state.cpp).

#include <chrono>

#include "page_limits.h"
#include "page_timer.h"

namespace hx::scripting {
namespace {

void ArmAtEveryInstruction(PageRun& run, lua_State* L) {
  lua_sethook(run.page, Hook, LUA_MASKCOUNT, 1);
  if (L) lua_sethook(L, Hook, LUA_MASKCOUNT, 1);
  if (lua_State* running = RunningCoroutine()) lua_sethook(running, Hook, LUA_MASKCOUNT, 1);
}

}  // namespace

const char* StopMessage(Stop why) {
  return why == Stop::Time      ? "the page ran past its time limit"
         : why == Stop::Ended   ? "the page ended its answer"
         : why == Stop::Refused ? "the host refused the POST"
                                : "the page used more than its memory limit";
}

// After the deadline (or the memory limit) the page's coroutine is left at its next instruction
// by yielding out of it; where it cannot yield (another coroutine, a C function's callback) the
// hook raises an error, which no pcall of the page catches and for which no message handler of
// the page runs (GuardMessageHandler), and fires again at the next instruction.
void Hook(lua_State* L, lua_Debug*) {
  PageRun& run = RunOf(L);
  if (run.stop == Stop::None && std::chrono::steady_clock::now() < run.deadline) {
    // With the timer, a hook before the deadline has no reason to stay.
    if (run.timed) lua_sethook(L, nullptr, 0, 0);
    return;
  }
  if (run.stop == Stop::None) run.stop = Stop::Time;
  ArmAtEveryInstruction(run, L);
  if (L == run.page && lua_isyieldable(L)) {
    lua_yield(L, 0);
    return;
  }
  luaL_error(L, "%s", StopMessage(run.stop));
}

void StopRun(PageRun& run, Stop why) {
  if (run.stop == Stop::None) run.stop = why;
  if (run.page) ArmAtEveryInstruction(run, nullptr);
}

bool StopIfTimeIsUp(PageRun& run) {
  if (run.stop != Stop::None) return true;
  const bool timeIsUp =
      run.timed ? DeadlinePassed() : std::chrono::steady_clock::now() >= run.deadline;
  if (timeIsUp) StopRun(run, Stop::Time);
  return timeIsUp;
}

const char* StopPage(lua_State* L, Stop why) {
  PageRun& run = RunOf(L);
  StopRun(run, why);
  lua_sethook(L, Hook, LUA_MASKCOUNT, 1);
  return StopMessage(run.stop);
}

void CheckStillRunning(lua_State* L) {
  if (StopIfTimeIsUp(RunOf(L))) luaL_error(L, "%s", StopPage(L, Stop::Time));
}

}  // namespace hx::scripting
