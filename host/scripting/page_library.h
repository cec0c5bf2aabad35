#pragma once

// The parts of the standard library a page gets back in forms of its own: os's time functions
// (page_os.cpp) and print (page_log.cpp), with Server.TimeZone and Server.Log beside them.

#include "run_state.h"

namespace hx::scripting {

// os.time, os.difftime, os.date and os.clock, and nothing else of os (in the sandbox).
// stack: unchanged (the global os set)
void OpenTimeLibrary(lua_State* L);
// os.clock's start and the host's zone for the page (at page start).
void StartPageTime(PageRun& run);
// Server.TimeZone, read: the page's zone, nil for the host's.
// stack: Server, key -> zone
int PushTimeZone(lua_State* L);
// Server.TimeZone = "Europe/Berlin": os.date and os.time read local time in that zone of ICU's;
// nil: the host's again. A name ICU does not know is the page's error.
// stack: Server, key, value -> (none)
int SetTimeZone(lua_State* L);

// print, writing to the page context's log (in the sandbox).
// stack: unchanged (the global print set)
void OpenPrint(lua_State* L);
// Server.Log for the page (at page start, after the Server object).
// stack: unchanged
void OpenPageLog(lua_State* L);
// After the page: how many lines past its cap it dropped, as one line of the log. Raises no Lua
// error.
void FinishPageLog(PageRun& run);

}  // namespace hx::scripting
