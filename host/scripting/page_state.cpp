// The Lua state a page runs on: the thread's state and the sandbox built in it once, each page's
// start (its own globals copied from the sandbox) and finish (the state as the next page finds
// it), and RunScope, which binds a run to its state for the run's length.

#include <limits>

#include "page_library.h"
#include "page_limits.h"
#include "page_objects.h"
#include "page_state.h"
#include "page_timer.h"
#include "row_source.h"

namespace hx::scripting {
namespace {

// Garbage a page may leave in its thread's state before the state is collected in full.
constexpr std::size_t kGarbageKept = std::size_t{1} << 20;

// The state this thread keeps for its pages (none until the first, and after a page that was
// stopped or whose setup failed).
thread_local std::unique_ptr<LuaHome> threadHome;

// A function of one upvalue, made for each page with the page's globals in it (PushPageChunk).
constexpr std::string_view kEnvironmentMaker = "local env = ... return function() return env end";

// In protected mode, once per state: the sandbox that every page on the state copies from.
// stack: -> (none)
int BuildSandbox(lua_State* L) {
  OpenLibraries(L);
  OpenTimeLibrary(L);
  OpenPrint(L);
  OpenTextMatching(L);
  OpenBinding(L);
  OpenRowSources(L);
  LuaHome& home = *RunOf(L).home;
  lua_pushglobaltable(L);
  home.globalsRef = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_pushliteral(L, "");
  lua_getmetatable(L, -1);
  home.stringMetatableRef = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_pop(L, 1);
  if (luaL_loadbufferx(L, kEnvironmentMaker.data(), kEnvironmentMaker.size(), "=environment",
                       "t") != LUA_OK) {
    return lua_error(L);
  }
  home.environmentMakerRef = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_createtable(L, kCachedChunks, 0);
  home.chunksRef = luaL_ref(L, LUA_REGISTRYINDEX);
  return 0;
}

// Pushes a table with the fields of the table at the index.
// stack: -> copy
void PushCopy(lua_State* L, int index) {
  index = lua_absindex(L, index);
  lua_createtable(L, static_cast<int>(lua_rawlen(L, index)), 32);
  lua_pushnil(L);
  while (lua_next(L, index)) {
    lua_pushvalue(L, -2);
    lua_insert(L, -2);
    lua_rawset(L, -4);
  }
}

// In protected mode, for each page: its own globals (with its own copy of each library table and
// of the strings' metatable), its page objects and caches, and its coroutine holding its chunk.
// The sandbox's own tables stay out of the page's reach.
// stack: script (a light userdata) -> page (a coroutine holding the chunk)
int StartPage(lua_State* L) {
  const auto& script = *static_cast<const CompiledScript*>(lua_touserdata(L, 1));
  PageRun& run = RunOf(L);
  const LuaHome& home = *run.home;
  luaL_checkstack(L, 8, nullptr);
  lua_rawgeti(L, LUA_REGISTRYINDEX, home.globalsRef);
  const int sandbox = lua_gettop(L);
  lua_createtable(L, 0, 48);
  const int globals = lua_gettop(L);
  lua_pushnil(L);
  while (lua_next(L, sandbox)) {
    lua_pushvalue(L, -2);
    if (lua_rawequal(L, -2, sandbox)) {
      lua_pushvalue(L, globals);  // _G
    } else if (lua_type(L, -2) == LUA_TTABLE) {
      PushCopy(L, -2);
    } else {
      lua_pushvalue(L, -2);
    }
    lua_rawset(L, globals);
    lua_pop(L, 1);
  }
  lua_pushvalue(L, globals);
  lua_rawseti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);

  // The strings' metatable is one for the whole state: each page gets its own, whose __index is
  // its own string table.
  lua_rawgeti(L, LUA_REGISTRYINDEX, home.stringMetatableRef);
  PushCopy(L, -1);
  lua_getfield(L, globals, LUA_STRLIBNAME);
  lua_setfield(L, -2, "__index");
  lua_pushliteral(L, "");
  lua_insert(L, -2);
  lua_setmetatable(L, -2);
  lua_settop(L, globals);

  OpenPageObjects(L);
  OpenPatternCaches(L);
  OpenServerObjects(L);
  StartPageTime(run);
  OpenPageLog(L);

  lua_rawgeti(L, LUA_REGISTRYINDEX, home.environmentMakerRef);
  lua_pushvalue(L, globals);
  lua_call(L, 1, 1);
  run.environmentRef = luaL_ref(L, LUA_REGISTRYINDEX);

  lua_State* page = lua_newthread(L);
  if (PushPageChunk(page, script) != LUA_OK) {
    lua_xmove(page, L, 1);
    return lua_error(L);
  }
  return 1;
}

// In protected mode, after the page: the state as the next page finds it. The page's tables are
// left as garbage, unreachable from the state's own.
// stack: -> (none)
int FinishPage(lua_State* L) {
  PageRun& run = RunOf(L);
  const LuaHome& home = *run.home;
  ReleasePageObjects(L);
  // The chunks the page ran stay loaded; their _ENV lets go of the page's globals.
  if (lua_rawgeti(L, LUA_REGISTRYINDEX, run.environmentRef) == LUA_TFUNCTION) {
    lua_pushnil(L);
    lua_setupvalue(L, -2, 1);
  }
  lua_pop(L, 1);
  for (int* ref : {&run.sharedTablesRef, &run.environmentRef}) {
    luaL_unref(L, LUA_REGISTRYINDEX, *ref);
    *ref = LUA_NOREF;
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, home.globalsRef);
  lua_rawseti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
  lua_pushliteral(L, "");
  lua_rawgeti(L, LUA_REGISTRYINDEX, home.stringMetatableRef);
  lua_setmetatable(L, -2);
  return 0;
}

// "name.lua:12: " of the function the stopped page was running.
std::string WhereStopped(lua_State* page, const std::string& name) {
  lua_Debug frame;
  for (int level = 0; lua_getstack(page, level, &frame); ++level) {
    if (lua_getinfo(page, "Sl", &frame) && frame.currentline > 0) {
      return std::string(frame.short_src) + ":" + std::to_string(frame.currentline) + ": ";
    }
  }
  return name + ": ";
}

void EndControlsOf(PageRun& run, ScriptOutcome& outcome) {
  run.pageState.reset();
  std::vector<hx::ObjectRef> started = std::move(run.started);
  for (const auto& control : started) {
    try {
      hx::Invoke(*control, "OnEndPage", hx::InvokeKind::Method);
    } catch (const hx::AutomationError& error) {
      // After a failure the page's own error is the one reported.
      if (outcome.status != ScriptOutcome::Status::Done) continue;
      outcome.status = ScriptOutcome::Status::Failed;
      outcome.automation = true;
      outcome.number = error.Number();
      outcome.description = error.Description();
      outcome.message = "OnEndPage: Error " + std::to_string(error.Number()) + ": " +
                        std::string(error.Description());
    }
  }
}

// What the error on top of the page's stack says, read without running any script code.
// stack: error -> error
void DescribeError(lua_State* page, PageRun& run, const std::string& name, int status,
                   ScriptOutcome& outcome) {
  // A page that ended its answer is done, whatever the error that carried it out says; so is
  // one stopped at a refused POST, which the host answers.
  if (run.stop == Stop::Ended || run.stop == Stop::Refused) return;
  if (status == LUA_ERRMEM || IsMemoryError(page, -1)) run.stop = Stop::Memory;
  if (run.stop != Stop::None) {
    outcome.status = run.stop == Stop::Time ? ScriptOutcome::Status::TimedOut
                                            : ScriptOutcome::Status::OutOfMemory;
    outcome.description = run.stop == Stop::Time ? "The page ran past its time limit."
                                                 : "The page used more than its memory limit.";
    outcome.message = WhereStopped(page, name) + StopMessage(run.stop);
    return;
  }
  outcome.status = ScriptOutcome::Status::Failed;
  std::string where;
  if (ReadAutomationError(page, -1, outcome.number, outcome.description, where)) {
    outcome.automation = true;
    outcome.message =
        where + "Error " + std::to_string(outcome.number) + ": " + outcome.description;
    return;
  }
  const int type = lua_type(page, -1);
  if (type == LUA_TSTRING || type == LUA_TNUMBER) {
    lua_pushvalue(page, -1);  // converting a copy leaves the error as it was
    std::size_t length = 0;
    const char* text = lua_tolstring(page, -1, &length);
    outcome.message.assign(text ? text : "", text ? length : 0);
    lua_pop(page, 1);
  } else {
    outcome.message = std::string("(error object is a ") + lua_typename(page, type) + " value)";
  }
  outcome.description = outcome.message;
}

// Makes the state and builds the sandbox in it; false (and why in the outcome) when that failed.
// stack: (new state) -> (empty, or the error)
bool BuildHome(LuaHome& home, PageRun& run, const std::string& name, ScriptOutcome& outcome) {
  lua_State* L = lua_newstate(Allocate, &home);
  if (!L) throw std::bad_alloc();
  home.L = L;
  // The sandbox is garbage-free: collecting while it is built only walks it again and again.
  lua_gc(L, LUA_GCSTOP);
  lua_pushcfunction(L, BuildSandbox);
  const int status = lua_pcall(L, 0, 0, 0);
  if (status != LUA_OK) {
    DescribeError(L, run, name, status, outcome);
    return false;
  }
  lua_gc(L, LUA_GCRESTART);
  lua_gc(L, LUA_GCGEN, 0, 0);
  home.builtBytes = home.settledBytes = home.luaBytes;
  return true;
}

}  // namespace

RunScope::RunScope(const hx::Loader& loader, const std::shared_ptr<hx::ScriptingContext>& context,
                   const ScriptLimits& limits, SharedDataCache* data, Where where,
                   const hx::host::DataFolder* files, hx::database::Databases* databases)
    : run_(loader), warm_(where == Where::ThreadState && !(threadHome && threadHome->run)) {
  run_.context = MakeMeteredContext(run_, context);
  run_.answer = dynamic_cast<PageAnswer*>(context.get());
  run_.log = dynamic_cast<PageLog*>(context.get());
  run_.memoryLimit = limits.memory;
  run_.deadline = std::chrono::steady_clock::now() + limits.time;
  run_.sharedData = data;
  run_.files = files;
  run_.databases = databases;
  if (warm_ && !threadHome) threadHome = std::make_unique<LuaHome>();
  if (!warm_) own_ = std::make_unique<LuaHome>();
  home_ = warm_ ? threadHome.get() : own_.get();
  run_.home = home_;
  home_->run = &run_;
}

RunScope::~RunScope() {
  home_->run = nullptr;
  if (!keep_ && home_ == threadHome.get()) threadHome.reset();
}

// stack: -> page (or the error)
bool RunScope::Start(const CompiledScript& script, ScriptOutcome& outcome) {
  LuaHome& home = *home_;
  started_ = home.L || BuildHome(home, run_, script.name, outcome);
  if (!started_) return false;
  lua_State* L = home.L;
  run_.startBytes = home.luaBytes;
  lua_pushcfunction(L, StartPage);
  lua_pushlightuserdata(L, const_cast<CompiledScript*>(&script));
  const int status = lua_pcall(L, 1, 1, 0);
  if (status != LUA_OK) {
    DescribeError(L, run_, script.name, status, outcome);
    started_ = false;
    return false;
  }
  run_.page = lua_tothread(L, -1);
  return true;
}

// stack: (page) -> the chunk's results
bool RunScope::Run(const CompiledScript& script, ScriptOutcome& outcome) {
  if (!Start(script, outcome)) return false;
  lua_State* page = run_.page;
  int status = LUA_OK;
  results_ = 0;
  {
    const DeadlineTimer timer(page, Hook, run_.deadline);
    run_.timed = timer.Armed();
    if (!run_.timed) lua_sethook(page, Hook, LUA_MASKCOUNT, kHookCount);
    do {
      lua_pop(page, results_);
      status = lua_resume(page, home_->L, 0, &results_);
    } while (status == LUA_YIELD && run_.stop == Stop::None);
    run_.timed = false;
  }
  if (status == LUA_OK) return true;
  DescribeError(page, run_, script.name, status, outcome);
  return false;
}

void RunScope::EndControls(ScriptOutcome& outcome) {
  EndControlsOf(run_, outcome);
  FinishPageLog(run_);
  outcome.peakCharge = run_.peakCharge;
}

// stack: page -> (empty)
void RunScope::PutStateBack() {
  if (!warm_ || !started_ || run_.stop != Stop::None) return;
  lua_State* L = home_->L;
  LuaHome& home = *home_;
  lua_settop(L, 0);
  run_.page = nullptr;
  lua_sethook(L, nullptr, 0, 0);
  // Putting the state back makes next to nothing: no limit for it.
  run_.memoryLimit = std::numeric_limits<std::size_t>::max() / 2;
  lua_pushcfunction(L, FinishPage);
  keep_ = lua_pcall(L, 0, 0, 0) == LUA_OK;
  lua_settop(L, 0);
  if (keep_ && home.luaBytes > home.settledBytes + kGarbageKept) {
    lua_gc(L, LUA_GCCOLLECT);
    home.settledBytes = home.luaBytes;
  }
}

void CloseThreadState() {
  if (threadHome && !threadHome->run) threadHome.reset();
}

}  // namespace hx::scripting
