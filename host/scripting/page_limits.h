#pragma once

// The page's limits inside the runtime: its time (time_limit.cpp), its memory (memory_charge.cpp)
// and the library functions that would get round either, guarded (guarded_library.cpp). What the
// binding and the data modules use of them (StopPage, CheckStillRunning, Charge, TryCharge) is in
// run_state.h.

#include <cstddef>

#include "run_state.h"

namespace hx::scripting {

// Lua instructions between two looks at the clock, for a thread that could not get a timer.
constexpr int kHookCount = 1000;

// The hook that ends a page past its deadline or its memory limit (time_limit.cpp).
void Hook(lua_State* L, lua_Debug*);
// The message a Lua error about the stop carries.
const char* StopMessage(Stop why);
// StopPage without a Lua state, for C++ code inside a C function.
void StopRun(PageRun& run, Stop why);
// Whether the page is stopped, stopping it first when its time is up: the timer's signal has
// come, or, on a thread without a timer, the clock says so. Cheap enough to ask for every piece a
// control captures.
bool StopIfTimeIsUp(PageRun& run);

// Lua's allocator, counting the page's growth against its budget (memory_charge.cpp). Its data is
// the state's LuaHome.
void* Allocate(void* data, void* block, std::size_t oldSize, std::size_t newSize);
// Whether the value at the index is the error Lua raises when its allocator refuses.
bool IsMemoryError(lua_State* L, int index);
// A control's capture of its markup (ViewSource): false, and nothing charged, when the page is
// out of time or the bytes would pass its memory limit.
bool TryReserve(PageRun& run, std::size_t bytes);

// The standard libraries a page gets, with the functions that would get round its limits
// guarded or taken out (guarded_library.cpp).
// stack: -> (the global table filled)
void OpenLibraries(lua_State* L);

}  // namespace hx::scripting
