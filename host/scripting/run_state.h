#pragma once

// What one page run keeps beside its Lua state: the page, the budgets, and scratch slots that the
// C functions use. Lua reports errors with longjmp, which skips C++ destructors; so values that
// must survive a Lua error (arguments, results, error texts) live here, not on the C++ stack, and
// a C function raises its Lua error only after its own C++ objects are gone.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "data_folder.h"
#include "hx/error.h"
#include "hx/loader.h"
#include "hx/object.h"
#include "hx/page_context.h"
#include "hx/variant.h"
#include "page_answer.h"
#include "page_arena.h"
#include "page_log.h"
#include "page_script.h"

namespace hx::scripting {

// A data module's result, frozen (shared_data.cpp): tables of texts, numbers, booleans and
// tables, each table once however often it is referred to.
struct SharedTable;

struct SharedValue {
  enum class Kind : std::uint8_t { Boolean, Integer, Number, Text, Table };
  Kind kind = Kind::Boolean;
  // A table first reached through this value: a page gets it built along with its holder.
  bool owned = false;
  bool boolean = false;
  lua_Integer integer = 0;
  lua_Number number = 0;
  std::string text;
  std::uint32_t tableIndex = 0;
  const SharedTable* table = nullptr;
};

struct SharedTable {
  std::vector<SharedValue> sequence;                        // t[1] .. t[n]
  std::vector<std::pair<std::string, SharedValue>> fields;  // by name, sorted
  // Each field's name as one text per distinct name of the data, so that a page makes the Lua
  // string of a name once however many tables have that field.
  std::vector<const std::string*> names;
};

}  // namespace hx::scripting

namespace hx::scripting {
struct SharedTreeIndex;
}

struct hx::scripting::SharedData {
  std::string error;                // why the module gave no data
  std::vector<SharedTable> tables;  // the first is what the module returned
  std::deque<std::string> names;    // the distinct field names (a deque: their places stay)
  // The trees pages populated from this data, indexed on first use (tree_sources.cpp): one per
  // table of roots, built once for every page of every thread.
  mutable std::mutex treesMutex;
  mutable std::unordered_map<const SharedTable*, std::shared_ptr<const SharedTreeIndex>> trees;
};

namespace hx::scripting {

// Ended: the page ended its answer itself (Response.End, Response.Redirect); it is done, not
// failed. Refused: the page reached for a POST the host refused; the host answers for it.
enum class Stop : std::uint8_t { None, Time, Memory, Ended, Refused };

struct PageRun;

// A Lua state with the sandbox built in it, kept by its thread for one page after another
// (page_state.cpp). Its allocator's data: what it holds, and the page running on it.
struct LuaHome {
  LuaHome() = default;
  LuaHome(const LuaHome&) = delete;
  LuaHome& operator=(const LuaHome&) = delete;
  ~LuaHome() {
    if (L) lua_close(L);
  }

  // Declared first so that it outlives the state, whose memory it holds.
  PageArena arena;
  // The C++ objects that userdata own (compiled regular expressions), held here too: a finalizer
  // that Lua could not call (deep in nested C calls, or at the memory limit) leaves its object,
  // which then goes with the state instead of leaking.
  std::list<std::shared_ptr<void>> owned;
  std::size_t luaBytes = 0;  // what Lua's allocator holds
  PageRun* run = nullptr;    // the page running, none between pages
  lua_State* L = nullptr;
  std::size_t builtBytes = 0;    // what the sandbox alone holds: a fresh page's count
  std::size_t settledBytes = 0;  // what the state held after its last full collection
  // The binding's metatables, the per-class member cache and the sandbox's own tables.
  const void* objectMetatable = nullptr;
  const void* errorMetatable = nullptr;
  int objectMetatableRef = LUA_NOREF;
  int membersRef = LUA_NOREF;
  int globalsRef = LUA_NOREF;          // the sandbox's globals, which each page copies
  int stringMetatableRef = LUA_NOREF;  // the strings' metatable each page's one copies
  int environmentMakerRef = LUA_NOREF;
  int chunksRef = LUA_NOREF;  // the loaded function of each compiled script, by its version
  int chunks = 0;
  // The Lua string of each text and field name of the shared data the thread's pages read, by
  // the text's place in its data; kept while every data it has strings of lives.
  int sharedStringsRef = LUA_NOREF;
  std::vector<std::weak_ptr<const SharedData>> sharedKnown;
};

struct PageRun {
  explicit PageRun(const hx::Loader& pageLoader) : loader(pageLoader) {}

  const hx::Loader& loader;
  LuaHome* home = nullptr;
  std::shared_ptr<hx::ScriptingContext> context;
  PageAnswer* answer = nullptr;        // the context's, when the host lets a page set its answer
  std::vector<hx::ObjectRef> started;  // controls to end, in the order created
  hx::ObjectRef pageState;             // Server.PageState, made on the first call

  std::size_t memoryLimit = 0;
  std::size_t startBytes = 0;    // what the state held when the page started
  std::size_t chargedBytes = 0;  // what the page handed to or made through the controls
  std::size_t peakCharge = 0;    // the most chargedBytes has been
  std::chrono::steady_clock::time_point deadline;
  lua_State* page = nullptr;  // the coroutine the page runs in
  bool timed = false;         // the thread's timer keeps the deadline (page_timer.h)
  Stop stop = Stop::None;
  SharedDataCache* sharedData = nullptr;
  std::vector<std::shared_ptr<const SharedData>> sharedHeld;  // what the page's tables show
  std::shared_ptr<const CompiledScript> including;            // the code module being loaded
  const hx::host::DataFolder* files = nullptr;  // what Server.Files reads; none: no Server.Files

  // os.clock's start: the thread's CPU time when the page started (page_os.cpp).
  std::int64_t cpuStartNs = 0;
  // Server.TimeZone: the zone os.date and os.time read local time in; empty: the host's.
  std::string timeZone;
  // print and Server.Log (page_log.cpp): the context's log (none: lines are dropped), the lines
  // written and those dropped past the page's cap.
  PageLog* log = nullptr;
  std::uint32_t logLines = 0;
  std::uint64_t logDropped = 0;
  char droppedAt[96] = "";  // where the first line past the cap was written

  // Scratch slots of the binding (see above).
  std::vector<hx::Variant> arguments;
  std::vector<std::shared_ptr<bool>> lentTables;  // whether each table lent to the call still is
  hx::Variant result;
  std::string text;
  std::vector<std::string> origins;                  // Response.Redirect's allowed origins
  std::vector<hx::host::DataFolder::Entry> entries;  // Server.Files.List's
  std::string fileText;                              // Server.Files.Read's
  std::int32_t errorNumber = 0;
  std::size_t pendingCharge = 0;
  int cachedLiterals = 0;
  int cachedRegexes = 0;
  // The userdata made for each object the page reached (registry reference).
  int objectsRef = LUA_NOREF;
  // The shared data's tables in the page (shared_data.cpp), made on the first read.
  int sharedTablesRef = LUA_NOREF;
  // A function whose one upvalue holds the page's globals: every chunk the page runs shares it
  // as its _ENV.
  int environmentRef = LUA_NOREF;
};

// What the page's own Lua memory is: the state's growth since the page started.
inline std::size_t PageBytes(const PageRun& run) {
  return run.home->luaBytes > run.startBytes ? run.home->luaBytes - run.startBytes : 0;
}

// The run of a state (its allocator's data).
inline PageRun& RunOf(lua_State* L) {
  void* home = nullptr;
  lua_getallocf(L, &home);
  return *static_cast<LuaHome*>(home)->run;
}

// Stops the page: from now on no pcall catches its errors and the page's coroutine is left at
// its next instruction. Returns the message a Lua error about it carries.
const char* StopPage(lua_State* L, Stop why);

// Raises the stop's error when the page has been stopped or its time is up (for C loops that run
// long without executing Lua instructions).
void CheckStillRunning(lua_State* L);

// Adds bytes to the page's charge; past the memory limit the page is stopped with an error.
void Charge(lua_State* L, std::size_t bytes);
// The same without Lua, for C++ code: false (and the page stopped) past the limit.
bool TryCharge(PageRun& run, std::size_t bytes);

// How a C++ call inside a C function ended.
enum class Failure : std::uint8_t { None, Automation, Memory, Other };

// Runs C++ work that may throw; an automation error leaves its number and text in the run.
template <class Work>
Failure TryWork(PageRun& run, Work&& work) noexcept {
  try {
    work();
    return Failure::None;
  } catch (const hx::AutomationError& error) {
    run.errorNumber = error.Number();
    try {
      run.text = error.Description();
    } catch (...) {
      run.text.clear();
    }
    return Failure::Automation;
  } catch (const std::bad_alloc&) {
    return Failure::Memory;
  } catch (...) {
    return Failure::Other;
  }
}

// Raises the failure as a Lua error (for Memory: stops the page).
[[noreturn]] void RaiseFailure(lua_State* L, Failure failure);

// The texts `read` gives, read within the page's limits, as a Lua sequence.
// stack: -> values (a table)
void PushTexts(lua_State* L, PageRun& run, const std::function<std::vector<std::string>()>& read);

// Stops the page with the host's refusal of its POST when there is one (PageAnswer::
// PostRefusal): for every member that would show the page the POST.
// stack: -> (error raised, or unchanged)
void StopIfPostRefused(lua_State* L);

// The binding of automation objects (binding.cpp).
void OpenBinding(lua_State* L);
// The page's cache of the userdata made for each object (at page start, in protected mode).
void OpenPageObjects(lua_State* L);
// Lets go of every object the page reached: a userdata left over from it reaches nothing.
// Raises no Lua error.
void ReleasePageObjects(lua_State* L);
// Pushes a value for the script; may raise a Lua error (memory), so the value must not live on
// the caller's C++ stack.
void PushVariant(lua_State* L, const hx::Variant& value);
// Raises the automation error as a Lua error: a value with `number` and `description`.
[[noreturn]] void RaiseAutomationError(lua_State* L, std::int32_t number, std::string_view text);

// When the value at the index is an automation error raised by RaiseAutomationError: its
// number, description and where it was raised. Reads only: no metamethod runs.
bool ReadAutomationError(lua_State* L, int index, std::int32_t& number, std::string& description,
                         std::string& where);

// Freezes the table at the index (a data module's result) into `data`; false and the reason in
// data.error when it holds anything else. May raise a Lua error (memory): call it protected.
bool FreezeSharedData(lua_State* L, int index, SharedData& data);
// Pushes the page's view of the data: tables filled from the shared data as the page reads them.
void PushSharedData(lua_State* L, const std::shared_ptr<const SharedData>& data);

// A Lua table passed to a method (tree:Populate): a data module's table becomes a tree source
// over the data, indexed once per data version; a table of the functions Roots, Children,
// Parent and HasChildren a tree source that calls them, lent for the call alone (EndLentTables);
// a sequence of texts a collection of them (Count, Item).
// Anything else fails with TypeMismatch. Reads only; never raises a Lua error.
hx::Variant LendTable(lua_State* L, int index, PageRun& run);
// After the call: the tables lent to it (from the `from`th on) answer nothing any more.
void EndLentTables(PageRun& run, std::size_t from) noexcept;
// The shared table behind the page's table at the index, and the data it belongs to, or none.
// Reads only.
const SharedTable* SharedTableOf(lua_State* L, int index, std::shared_ptr<const SharedData>& data);

// Server.Files, when the page has a data folder (files_object.cpp).
// stack: unchanged (the global Server given its Files)
void OpenFilesObject(lua_State* L);

// The page's text matching (text_matching.cpp): string.find, match, gmatch and gsub with Lua's
// patterns through a matcher that keeps the page's limits, and the `regex` table.
void OpenTextMatching(lua_State* L);
// Fresh caches of compiled patterns for the page (in protected mode).
void OpenPatternCaches(lua_State* L);

}  // namespace hx::scripting
