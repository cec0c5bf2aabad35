#include "page_script.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include "hx/escape.h"
#include "hx/memory_page.h"
#include "page_timer.h"
#include "run_state.h"

namespace hx::scripting {
namespace {

// Lua instructions between two looks at the clock, for a thread that could not get a timer.
constexpr int kHookCount = 1000;
// The text Lua raises when its allocator refuses.
constexpr std::string_view kMemoryMessage = "not enough memory";

// Compiled chunks a thread's state keeps loaded; past this many it starts again.
constexpr int kCachedChunks = 64;
// Garbage a page may leave in its thread's state before the state is collected in full.
constexpr std::size_t kGarbageKept = std::size_t{1} << 20;

// Lua's allocator, counting the page's growth against its budget.
void* Allocate(void* data, void* block, std::size_t oldSize, std::size_t newSize) {
  auto& home = *static_cast<LuaHome*>(data);
  const std::size_t held = block ? oldSize : 0;
  if (newSize == 0) {
    home.arena.Free(block, held);
    home.luaBytes -= held;
    return nullptr;
  }
  if (newSize > held && home.run) {
    const PageRun& run = *home.run;
    if (PageBytes(run) + run.chargedBytes + (newSize - held) > run.memoryLimit) return nullptr;
  }
  void* moved = home.arena.Reallocate(block, held, newSize);
  if (moved) home.luaBytes = home.luaBytes - held + newSize;
  return moved;
}

const char* StopMessage(Stop why) {
  return why == Stop::Time ? "the page ran past its time limit"
                           : "the page used more than its memory limit";
}

void Hook(lua_State* L, lua_Debug*);

void ArmAtEveryInstruction(PageRun& run, lua_State* L) {
  lua_sethook(run.page, Hook, LUA_MASKCOUNT, 1);
  if (L) lua_sethook(L, Hook, LUA_MASKCOUNT, 1);
  if (lua_State* running = RunningCoroutine()) lua_sethook(running, Hook, LUA_MASKCOUNT, 1);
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

bool IsMemoryError(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TSTRING) return false;
  std::size_t length = 0;
  const char* text = lua_tolstring(L, index, &length);
  return std::string_view(text, length) == kMemoryMessage;
}

// pcall and xpcall, except that once the page is stopped (or out of memory) they pass the error
// on instead of catching it. Kept yieldable like Lua's own, so the hook can leave the page from
// inside a pcall.
int FinishProtectedCall(lua_State* L, int status, lua_KContext extra) {
  if (status != LUA_OK && status != LUA_YIELD) {
    PageRun& run = RunOf(L);
    if (status == LUA_ERRMEM || IsMemoryError(L, -1)) StopPage(L, Stop::Memory);
    if (run.stop != Stop::None) return lua_error(L);
    lua_pushboolean(L, 0);
    lua_pushvalue(L, -2);
    return 2;
  }
  return lua_gettop(L) - static_cast<int>(extra);
}

int ProtectedCall(lua_State* L) {
  luaL_checkany(L, 1);
  lua_pushboolean(L, 1);
  lua_insert(L, 1);
  const int status = lua_pcallk(L, lua_gettop(L) - 2, LUA_MULTRET, 0, 0, FinishProtectedCall);
  return FinishProtectedCall(L, status, 0);
}

// The message handler xpcall installs in place of the page's own (upvalue 1). Lua runs it where
// the error is raised, and for a stopped page that is the hook, where no hook fires again: there
// the error goes on untouched, so a stopped page stays stopped whatever handler it installed.
// stack: error -> message
int GuardMessageHandler(lua_State* L) {
  if (RunOf(L).stop != Stop::None) return 1;
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, 1, 1);
  return 1;
}

int ProtectedCallWithHandler(lua_State* L) {
  const int n = lua_gettop(L);
  luaL_checktype(L, 2, LUA_TFUNCTION);
  lua_pushvalue(L, 2);
  lua_pushcclosure(L, GuardMessageHandler, 1);
  lua_replace(L, 2);
  lua_pushboolean(L, 1);
  lua_pushvalue(L, 1);
  lua_rotate(L, 3, 2);
  const int status = lua_pcallk(L, n - 2, LUA_MULTRET, 2, 2, FinishProtectedCall);
  return FinishProtectedCall(L, status, 2);
}

// Calls the function at upvalue 1 with the arguments while the coroutine `co` runs Lua code, so
// that the deadline's signal sets the hook of `co`; afterwards this thread runs again. Returns
// the call's status, its error on top.
int CallWhileRunning(lua_State* L, lua_State* co) {
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  if (!co) {
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return LUA_OK;
  }
  EnterCoroutine(co, Hook);
  const int status = lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0);
  EnterCoroutine(L, Hook);
  return status;
}

// coroutine.resume and coroutine.close report a coroutine's error as false and the error; a
// stopped page's error goes on.
int PassStopOn(lua_State* L) {
  if (CallWhileRunning(L, lua_tothread(L, 1)) != LUA_OK) return lua_error(L);
  if (lua_gettop(L) >= 2 && lua_type(L, 1) == LUA_TBOOLEAN && !lua_toboolean(L, 1)) {
    if (IsMemoryError(L, 2)) StopPage(L, Stop::Memory);
    if (RunOf(L).stop != Stop::None) {
      lua_settop(L, 2);
      return lua_error(L);
    }
  }
  return lua_gettop(L);
}

// The function coroutine.wrap makes, with the coroutine it resumes (upvalue 2). A text error
// gets the caller's place in front, as Lua's own wrapper gives it (Lua's, called from here,
// finds no place of a C caller).
int ResumeWrapped(lua_State* L) {
  const int status = CallWhileRunning(L, lua_tothread(L, lua_upvalueindex(2)));
  if (status == LUA_OK) return lua_gettop(L);
  if (status != LUA_ERRMEM && lua_type(L, -1) == LUA_TSTRING) {
    luaL_where(L, 1);
    lua_insert(L, -2);
    lua_concat(L, 2);
  }
  return lua_error(L);
}

// coroutine.wrap(f): Lua's own, whose function is called through ResumeWrapped.
int WrapCoroutine(lua_State* L) {
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, 1);
  if (!lua_getupvalue(L, -1, 1)) lua_pushnil(L);  // the coroutine of Lua's wrapper
  lua_pushcclosure(L, ResumeWrapped, 2);
  return 1;
}

// Finalizers run with hooks off (also when the state closes), beyond any time limit.
int SetMetatable(lua_State* L) {
  if (lua_type(L, 2) == LUA_TTABLE) {
    lua_pushliteral(L, "__gc");
    if (lua_rawget(L, 2) != LUA_TNIL) {
      return luaL_error(L,
                        "setmetatable: a metatable with __gc is refused (finalizers run "
                        "outside the page's time limit)");
    }
    lua_pop(L, 1);
  }
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

int CollectGarbage(lua_State* L) {
  const char* option = luaL_optstring(L, 1, "collect");
  if (std::strcmp(option, "count") != 0) {
    return luaL_error(L, "collectgarbage: only \"count\" is available to a page");
  }
  // What a page in a state of its own would see: the sandbox and the page's growth.
  const PageRun& run = RunOf(L);
  const std::size_t bytes = run.home->builtBytes + PageBytes(run);
  lua_pushnumber(L, static_cast<lua_Number>(bytes) / 1024);
  return 1;
}

// load(chunk [, name [, mode [, env]]]) for text only; the mode asked for is ignored.
int LoadText(lua_State* L) {
  const bool withEnvironment = lua_gettop(L) >= 4;
  lua_settop(L, 4);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushvalue(L, 1);
  lua_pushvalue(L, 2);
  lua_pushliteral(L, "t");
  if (withEnvironment) lua_pushvalue(L, 4);
  lua_call(L, withEnvironment ? 4 : 3, LUA_MULTRET);
  return lua_gettop(L) - 4;
}

// string.rep copies an empty text once per count, in C, where the hook never fires.
int RepeatText(lua_State* L) {
  std::size_t length = 0;
  std::size_t separator = 0;
  luaL_checklstring(L, 1, &length);
  const lua_Integer count = luaL_checkinteger(L, 2);
  luaL_optlstring(L, 3, "", &separator);
  if (count <= 0 || length + separator == 0) {
    lua_pushliteral(L, "");
    return 1;
  }
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, 1);
  return 1;
}

// table.move, looking at the clock as it goes: a range of nils costs no memory and runs in C.
int MoveElements(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  const lua_Integer from = luaL_checkinteger(L, 2);
  const lua_Integer end = luaL_checkinteger(L, 3);
  const lua_Integer to = luaL_checkinteger(L, 4);
  const int target = lua_isnoneornil(L, 5) ? 1 : 5;
  luaL_checktype(L, target, LUA_TTABLE);
  if (end >= from) {
    luaL_argcheck(L, from > 0 || end < LUA_MAXINTEGER + from, 3, "too many elements to move");
    const lua_Integer n = end - from + 1;
    luaL_argcheck(L, to <= LUA_MAXINTEGER - n + 1, 4, "destination wrap around");
    const bool forward = to > end || to <= from || (target != 1 && !lua_rawequal(L, 1, target));
    for (lua_Integer i = 0; i < n; ++i) {
      if ((i & 0xFFF) == 0xFFF) CheckStillRunning(L);
      const lua_Integer k = forward ? i : n - 1 - i;
      lua_geti(L, 1, from + k);
      lua_seti(L, target, to + k);
    }
  }
  lua_pushvalue(L, target);
  return 1;
}

void Wrap(lua_State* L, const char* name, lua_CFunction function) {
  lua_getfield(L, -1, name);
  lua_pushcclosure(L, function, 1);
  lua_setfield(L, -2, name);
}

void OpenLibraries(lua_State* L) {
  luaL_requiref(L, LUA_GNAME, luaopen_base, 1);
  lua_pop(L, 1);
  const std::pair<const char*, lua_CFunction> libraries[] = {
      {LUA_COLIBNAME, luaopen_coroutine}, {LUA_TABLIBNAME, luaopen_table},
      {LUA_STRLIBNAME, luaopen_string},   {LUA_MATHLIBNAME, luaopen_math},
      {LUA_UTF8LIBNAME, luaopen_utf8},
  };
  for (const auto& [name, open] : libraries) {
    luaL_requiref(L, name, open, 1);
    lua_pop(L, 1);
  }

  lua_pushglobaltable(L);
  for (const char* name : {"dofile", "loadfile", "print"}) {
    lua_pushnil(L);
    lua_setfield(L, -2, name);
  }
  lua_pushcfunction(L, ProtectedCall);
  lua_setfield(L, -2, "pcall");
  lua_pushcfunction(L, ProtectedCallWithHandler);
  lua_setfield(L, -2, "xpcall");
  lua_pushcfunction(L, CollectGarbage);
  lua_setfield(L, -2, "collectgarbage");
  Wrap(L, "setmetatable", SetMetatable);
  Wrap(L, "load", LoadText);
  lua_pop(L, 1);

  lua_getglobal(L, LUA_COLIBNAME);
  Wrap(L, "resume", PassStopOn);
  Wrap(L, "close", PassStopOn);
  Wrap(L, "wrap", WrapCoroutine);
  lua_pop(L, 1);
  lua_getglobal(L, LUA_TABLIBNAME);
  lua_pushcfunction(L, MoveElements);
  lua_setfield(L, -2, "move");
  lua_pop(L, 1);
  lua_getglobal(L, LUA_STRLIBNAME);
  lua_pushnil(L);
  lua_setfield(L, -2, "dump");
  Wrap(L, "rep", RepeatText);
  lua_pop(L, 1);
}

// StopPage without a Lua state, for C++ code inside a C function.
void StopRun(PageRun& run, Stop why) {
  if (run.stop == Stop::None) run.stop = why;
  if (run.page) ArmAtEveryInstruction(run, nullptr);
}

// The page's time is up: the timer's signal has come, or, on a thread without a timer, the clock
// says so. Cheap enough to ask for every piece a control captures.
bool TimeIsUp(const PageRun& run) {
  return run.timed ? DeadlinePassed() : std::chrono::steady_clock::now() >= run.deadline;
}

// A control's capture of its markup (ViewSource): asked before every piece and charged before
// it grows. A refusal takes nothing, so what the page was charged never passes its limit; a
// page out of time is refused too, which ends a render that would run on in C++ past the
// deadline.
bool TryReserve(PageRun& run, std::size_t bytes) {
  if (run.stop == Stop::None && TimeIsUp(run)) StopRun(run, Stop::Time);
  if (run.stop != Stop::None) return false;
  if (PageBytes(run) + run.chargedBytes + bytes > run.memoryLimit) {
    StopRun(run, Stop::Memory);
    return false;
  }
  run.chargedBytes += bytes;
  run.peakCharge = std::max(run.peakCharge, run.chargedBytes);
  return true;
}

// The page's Response as the controls and the script write to it: every text counts against the
// page's memory, so neither a loop of Writes nor one of Show calls can fill the host's memory.
class MeteredResponse : public hx::Response {
 public:
  MeteredResponse(PageRun& run, std::shared_ptr<hx::Response> inner)
      : run_(run), inner_(std::move(inner)) {}
  // A page out of time is refused too, so that a Show writing piece after piece in C++ ends at
  // the deadline, not when the memory limit at last stops it.
  void Write(std::string_view text) override {
    if (run_.stop == Stop::None && TimeIsUp(run_)) StopRun(run_, Stop::Time);
    if (run_.stop != Stop::None || !TryCharge(run_, text.size())) throw std::bad_alloc();
    inner_->Write(text);
  }

 private:
  PageRun& run_;
  std::shared_ptr<hx::Response> inner_;
};

class MeteredContext : public hx::ScriptingContext,
                       public hx::CaptureBudget,
                       public hx::PageSettings {
 public:
  MeteredContext(PageRun& run, std::shared_ptr<hx::ScriptingContext> inner)
      : run_(run),
        inner_(std::move(inner)),
        settings_(dynamic_cast<hx::PageSettings*>(inner_.get())) {}
  // The page's settings are the wrapped context's.
  const hx::ServerDates* Dates() const override { return settings_ ? settings_->Dates() : nullptr; }
  const hx::TreeTexts* TreeWords() const override {
    return settings_ ? settings_->TreeWords() : nullptr;
  }
  const hx::ListViewWords* ListWords() const override {
    return settings_ ? settings_->ListWords() : nullptr;
  }
  std::shared_ptr<hx::Response> Response() override {
    if (!response_) response_ = std::make_shared<MeteredResponse>(run_, inner_->Response());
    return response_;
  }
  std::shared_ptr<hx::Request> Request() override { return inner_->Request(); }
  bool Reserve(std::size_t bytes) override { return TryReserve(run_, bytes); }
  void Release(std::size_t bytes) noexcept override {
    run_.chargedBytes -= std::min(bytes, run_.chargedBytes);
  }

 private:
  PageRun& run_;
  std::shared_ptr<hx::ScriptingContext> inner_;
  const hx::PageSettings* settings_;  // the wrapped context's, when it has them
  std::shared_ptr<hx::Response> response_;
};

// The page objects' functions take their table as upvalue, so Response.Write(x) and
// Response:Write(x) both work.
int FirstArgument(lua_State* L) {
  return lua_rawequal(L, 1, lua_upvalueindex(1)) ? 2 : 1;
}

int PushText(lua_State* L, Failure failure) {
  if (failure != Failure::None) RaiseFailure(L, failure);
  PageRun& run = RunOf(L);
  lua_pushlstring(L, run.text.data(), run.text.size());
  run.text.clear();
  return 1;
}

int CreateObject(lua_State* L) {
  std::size_t length = 0;
  const char* id = luaL_checklstring(L, FirstArgument(L), &length);
  PageRun& run = RunOf(L);
  const Failure failure = TryWork(run, [&] {
    hx::ObjectRef control = run.loader.Create(std::string_view(id, length));
    run.started.reserve(run.started.size() + 1);
    const hx::Variant context{hx::ObjectRef(run.context)};
    hx::Invoke(*control, "OnStartPage", hx::InvokeKind::Method, std::span(&context, 1));
    run.started.push_back(control);
    run.result = hx::Variant(std::move(control));
  });
  if (failure != Failure::None) RaiseFailure(L, failure);
  PushVariant(L, run.result);
  run.result = hx::Variant();
  return 1;
}

// Most texts a page encodes need nothing changed: then the page gets its own string back, and no
// new one is made.
int HtmlEncode(lua_State* L) {
  std::size_t length = 0;
  const int index = FirstArgument(L);
  const char* text = luaL_checklstring(L, index, &length);
  const auto stays = [](char c) {
    return hx::detail::kMarkupReferenceOf[static_cast<unsigned char>(c)] == 0;
  };
  if (std::all_of(text, text + length, stays)) {
    lua_pushvalue(L, index);
    return 1;
  }
  PageRun& run = RunOf(L);
  return PushText(L,
                  TryWork(run, [&] { run.text = hx::HtmlEscape(std::string_view(text, length)); }));
}

int UrlEncode(lua_State* L) {
  std::size_t length = 0;
  const int index = FirstArgument(L);
  const char* text = luaL_checklstring(L, index, &length);
  const auto unreserved = [](char c) {
    return hx::detail::kUnreservedBytes[static_cast<unsigned char>(c)];
  };
  if (std::all_of(text, text + length, unreserved)) {
    lua_pushvalue(L, index);
    return 1;
  }
  PageRun& run = RunOf(L);
  return PushText(L, TryWork(run, [&] {
                    run.text = hx::PercentEncodeComponent(std::string_view(text, length));
                  }));
}

// Response.Write(text, ...): each argument in turn, as tostring shows it.
int Write(lua_State* L) {
  PageRun& run = RunOf(L);
  const int last = lua_gettop(L);
  for (int i = FirstArgument(L); i <= last; ++i) {
    std::size_t length = 0;
    // Texts and numbers show as tostring shows them without a metamethod to look up (the string
    // metatable is locked); for anything else tostring's own rules apply.
    const int type = lua_type(L, i);
    const bool plain = type == LUA_TSTRING || type == LUA_TNUMBER;
    const char* text = plain ? lua_tolstring(L, i, &length) : luaL_tolstring(L, i, &length);
    const Failure failure =
        TryWork(run, [&] { run.context->Response()->Write(std::string_view(text, length)); });
    if (failure != Failure::None) RaiseFailure(L, failure);
    if (!plain) lua_pop(L, 1);
  }
  return 0;
}

int QueryString(lua_State* L) {
  const char* name = luaL_checkstring(L, FirstArgument(L));
  PageRun& run = RunOf(L);
  return PushText(L, TryWork(run, [&] { run.text = run.context->Request()->QueryString(name); }));
}

int ServerVariables(lua_State* L) {
  const char* name = luaL_checkstring(L, FirstArgument(L));
  PageRun& run = RunOf(L);
  return PushText(L,
                  TryWork(run, [&] { run.text = run.context->Request()->ServerVariables(name); }));
}

int QueryValues(lua_State* L) {
  const char* name = luaL_checkstring(L, FirstArgument(L));
  PageRun& run = RunOf(L);
  const Failure failure = TryWork(run, [&] {
    run.arguments.clear();
    for (auto& value : run.context->Request()->QueryStringValues(name)) {
      run.arguments.emplace_back(std::move(value));
    }
  });
  if (failure != Failure::None) RaiseFailure(L, failure);
  lua_createtable(L, static_cast<int>(run.arguments.size()), 0);
  for (std::size_t i = 0; i < run.arguments.size(); ++i) {
    PushVariant(L, run.arguments[i]);
    lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
  }
  run.arguments.clear();
  return 1;
}

// Server.SharedData(name): the view of a data module's data.
int ReadSharedData(lua_State* L) {
  std::size_t length = 0;
  const char* name = luaL_checklstring(L, FirstArgument(L), &length);
  PageRun& run = RunOf(L);
  if (!run.sharedData) return luaL_error(L, "this page has no data modules");
  const Failure failure = TryWork(run, [&] {
    run.sharedHeld.reserve(run.sharedHeld.size() + 1);
    auto data = run.sharedData->Get(std::string_view(name, length));
    run.text = !data                 ? "there is no data module " + std::string(name, length)
               : data->error.empty() ? std::string()
                                     : std::string(name, length) + ": " + data->error;
    if (run.text.empty()) run.sharedHeld.push_back(std::move(data));
  });
  if (failure != Failure::None) RaiseFailure(L, failure);
  if (!run.text.empty()) {
    lua_pushlstring(L, run.text.data(), run.text.size());
    run.text.clear();
    return lua_error(L);
  }
  PushSharedData(L, run.sharedHeld.back());
  return 1;
}

struct ChunkReader {
  const std::string* text;
  bool done = false;
};

const char* ReadChunk(lua_State*, void* data, std::size_t* size) {
  auto& reader = *static_cast<ChunkReader*>(data);
  if (reader.done) {
    *size = 0;
    return nullptr;
  }
  reader.done = true;
  *size = reader.text->size();
  return reader.text->data();
}

// The host's own dump of the text it compiled; scripts themselves load text only.
int LoadDump(lua_State* L, const CompiledScript& script) {
  ChunkReader reader{&script.bytecode};
  const std::string chunkName = "=" + script.name;
  return lua_load(L, ReadChunk, &reader, chunkName.c_str(), "b");
}

// Pushes the script's function, loaded once per thread, with the page's globals as its _ENV; or
// the error that loading it gave. Each chunk's _ENV upvalue is joined to the page's own, so that
// a closure of an earlier page keeps its own page's globals.
int PushPageChunk(lua_State* L, const CompiledScript& script) {
  LuaHome& home = *RunOf(L).home;
  luaL_checkstack(L, 4, nullptr);
  lua_rawgeti(L, LUA_REGISTRYINDEX, home.chunksRef);
  if (script.version == 0 ||
      lua_rawgeti(L, -1, static_cast<lua_Integer>(script.version)) != LUA_TFUNCTION) {
    if (script.version != 0) lua_pop(L, 1);
    const int status = LoadDump(L, script);
    if (status != LUA_OK) {
      lua_remove(L, -2);
      return status;
    }
    if (script.version != 0) {
      if (++home.chunks > kCachedChunks) {
        home.chunks = 1;
        lua_createtable(L, kCachedChunks, 0);
        lua_replace(L, -3);
        lua_pushvalue(L, -2);
        lua_rawseti(L, LUA_REGISTRYINDEX, home.chunksRef);
      }
      lua_pushvalue(L, -1);
      lua_rawseti(L, -3, static_cast<lua_Integer>(script.version));
    }
  }
  lua_remove(L, -2);
  lua_rawgeti(L, LUA_REGISTRYINDEX, RunOf(L).environmentRef);
  lua_upvaluejoin(L, -2, 1, -1, 1);
  lua_pop(L, 1);
  return LUA_OK;
}

int IncludeDone(lua_State*, int, lua_KContext) {
  return 1;
}

// Server.Include(name): runs a code module in this page, as if its text stood here, and gives
// what it returns. It runs as part of the page (the time limit may yield out of it), so no C++
// object of this frame lives across the call.
int Include(lua_State* L) {
  std::size_t length = 0;
  const char* name = luaL_checklstring(L, FirstArgument(L), &length);
  PageRun& run = RunOf(L);
  if (!run.sharedData) return luaL_error(L, "this page has no modules");
  const Failure failure = TryWork(run, [&] {
    run.including = run.sharedData->Code(std::string_view(name, length));
    run.text = !run.including                    ? "there is no module " + std::string(name, length)
               : run.including->bytecode.empty() ? run.including->error
                                                 : std::string();
  });
  if (failure != Failure::None) RaiseFailure(L, failure);
  int loaded = LUA_ERRSYNTAX;
  if (run.including && !run.including->bytecode.empty()) {
    loaded = PushPageChunk(L, *run.including);
  } else {
    lua_pushlstring(L, run.text.data(), run.text.size());
  }
  run.including.reset();
  run.text.clear();
  if (loaded != LUA_OK) return lua_error(L);
  lua_callk(L, 0, 1, 0, IncludeDone);
  return 1;
}

void OpenPageObject(lua_State* L, const char* name, const luaL_Reg* functions) {
  lua_newtable(L);
  lua_pushvalue(L, -1);
  luaL_setfuncs(L, functions, 1);
  lua_setglobal(L, name);
}

// A function of one upvalue, made for each page with the page's globals in it (PushPageChunk).
constexpr std::string_view kEnvironmentMaker = "local env = ... return function() return env end";

// In protected mode, once per state: the sandbox that every page on the state copies from.
int BuildSandbox(lua_State* L) {
  OpenLibraries(L);
  OpenTextMatching(L);
  OpenBinding(L);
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
  static const luaL_Reg server[] = {{"CreateObject", CreateObject}, {"HTMLEncode", HtmlEncode},
                                    {"URLEncode", UrlEncode},       {"SharedData", ReadSharedData},
                                    {"Include", Include},           {nullptr, nullptr}};
  static const luaL_Reg response[] = {{"Write", Write}, {nullptr, nullptr}};
  static const luaL_Reg request[] = {{"QueryString", QueryString},
                                     {"QueryValues", QueryValues},
                                     {"ServerVariables", ServerVariables},
                                     {nullptr, nullptr}};
  OpenPageObject(L, "Server", server);
  OpenPageObject(L, "Response", response);
  OpenPageObject(L, "Request", request);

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

int DumpWriter(lua_State*, const void* data, std::size_t size, void* target) {
  static_cast<std::string*>(target)->append(static_cast<const char*>(data), size);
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

void EndControls(PageRun& run, ScriptOutcome& outcome) {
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
void DescribeError(lua_State* page, PageRun& run, const std::string& name, int status,
                   ScriptOutcome& outcome) {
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

}  // namespace

const char* StopPage(lua_State* L, Stop why) {
  PageRun& run = RunOf(L);
  if (run.stop == Stop::None) run.stop = why;
  ArmAtEveryInstruction(run, L);
  return StopMessage(run.stop);
}

void CheckStillRunning(lua_State* L) {
  PageRun& run = RunOf(L);
  if (run.stop == Stop::None && std::chrono::steady_clock::now() < run.deadline) return;
  luaL_error(L, "%s", StopPage(L, run.stop == Stop::None ? Stop::Time : run.stop));
}

bool TryCharge(PageRun& run, std::size_t bytes) {
  run.chargedBytes += bytes;
  run.peakCharge = std::max(run.peakCharge, run.chargedBytes);
  if (PageBytes(run) + run.chargedBytes <= run.memoryLimit) return true;
  StopRun(run, Stop::Memory);
  return false;
}

void Charge(lua_State* L, std::size_t bytes) {
  if (!TryCharge(RunOf(L), bytes)) luaL_error(L, "%s", StopPage(L, Stop::Memory));
}

void RaiseFailure(lua_State* L, Failure failure) {
  PageRun& run = RunOf(L);
  switch (failure) {
    case Failure::Automation:
      RaiseAutomationError(L, run.errorNumber, run.text);
    case Failure::Memory:
      luaL_error(L, "%s", StopPage(L, Stop::Memory));
      break;
    default:
      luaL_error(L, "an automation object failed");
  }
  __builtin_unreachable();
}

std::shared_ptr<const CompiledScript> CompileScript(std::string_view name, std::string_view text) {
  static std::atomic<std::uint64_t> versions{0};
  auto script = std::make_shared<CompiledScript>();
  script->name = std::string(name);
  script->version = ++versions;
  lua_State* L = luaL_newstate();
  if (!L) throw std::bad_alloc();
  const std::string chunkName = "=" + script->name;
  if (luaL_loadbufferx(L, text.data(), text.size(), chunkName.c_str(), "t") != LUA_OK) {
    const char* message = lua_tostring(L, -1);
    script->error = message ? message : "the script does not compile";
  } else {
    lua_dump(L, DumpWriter, &script->bytecode, 0);
  }
  lua_close(L);
  return script;
}

std::shared_ptr<const CompiledScript> ScriptCache::Get(const std::filesystem::path& file) {
  struct stat status {};
  if (::lstat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return nullptr;
  const std::int64_t modifiedNs =
      static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
  {
    std::lock_guard lock(mutex_);
    const auto known = versions_.find(file);
    if (known != versions_.end() && known->second.modifiedNs == modifiedNs &&
        known->second.size == status.st_size && known->second.inode == status.st_ino) {
      return known->second.script;
    }
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return nullptr;
  std::ostringstream text;
  text << in.rdbuf();
  auto script = CompileScript(file.filename().string(), text.str());
  std::lock_guard lock(mutex_);
  versions_[file] = Version{modifiedNs, static_cast<std::int64_t>(status.st_size),
                            static_cast<std::uint64_t>(status.st_ino), script};
  return script;
}

namespace {

// The state this thread keeps for its pages (none until the first, and after a page that was
// stopped or whose setup failed).
thread_local std::unique_ptr<LuaHome> threadHome;

// Makes the state and builds the sandbox in it; false (and why in the outcome) when that failed.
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

// Runs the script as a page; for a data module (`frozen` set) its result is frozen there. A page
// runs on its thread's state, a data module (or a page inside another run) on a state of its own.
ScriptOutcome RunChunk(const CompiledScript& script, const hx::Loader& loader,
                       const std::shared_ptr<hx::ScriptingContext>& context,
                       const ScriptLimits& limits, SharedDataCache* data, SharedData* frozen) {
  ScriptOutcome outcome;
  if (script.bytecode.empty()) {
    outcome.status = ScriptOutcome::Status::CompileFailed;
    outcome.description = "The page script does not compile.";
    outcome.message = script.error;
    return outcome;
  }
  PageRun run(loader);
  run.context = std::make_shared<MeteredContext>(run, context);
  run.memoryLimit = limits.memory;
  run.deadline = std::chrono::steady_clock::now() + limits.time;
  run.sharedData = data;

  const bool warm = !frozen && !(threadHome && threadHome->run);
  std::unique_ptr<LuaHome> own;
  if (warm && !threadHome) threadHome = std::make_unique<LuaHome>();
  if (!warm) own = std::make_unique<LuaHome>();
  LuaHome& home = warm ? *threadHome : *own;
  // Whatever way the run ends, the state is the page's no more; one that may hold anything of
  // the page's is closed.
  struct Leave {
    LuaHome& home;
    bool keep = false;
    ~Leave() {
      home.run = nullptr;
      if (!keep && &home == threadHome.get()) threadHome.reset();
    }
  } leave{home};
  run.home = &home;
  home.run = &run;

  bool healthy = home.L || BuildHome(home, run, script.name, outcome);
  lua_State* L = home.L;
  int status = LUA_OK;
  if (healthy) {
    run.startBytes = home.luaBytes;
    lua_pushcfunction(L, StartPage);
    lua_pushlightuserdata(L, const_cast<CompiledScript*>(&script));
    status = lua_pcall(L, 1, 1, 0);
    if (status != LUA_OK) {
      DescribeError(L, run, script.name, status, outcome);
      healthy = false;
    }
  }
  if (healthy) {
    lua_State* page = lua_tothread(L, -1);
    run.page = page;
    int results = 0;
    {
      const DeadlineTimer timer(page, Hook, run.deadline);
      run.timed = timer.Armed();
      if (!run.timed) lua_sethook(page, Hook, LUA_MASKCOUNT, kHookCount);
      do {
        lua_pop(page, results);
        status = lua_resume(page, L, 0, &results);
      } while (status == LUA_YIELD && run.stop == Stop::None);
      run.timed = false;
    }
    if (status != LUA_OK) {
      DescribeError(page, run, script.name, status, outcome);
    } else if (frozen) {
      lua_settop(page, results > 0 ? 1 : 0);
      lua_settop(L, 0);
      lua_pushcfunction(L, [](lua_State* state) {
        auto& into = *static_cast<SharedData*>(lua_touserdata(state, 2));
        lua_pushboolean(state, FreezeSharedData(state, 1, into));
        return 1;
      });
      lua_xmove(page, L, 1);
      if (lua_gettop(L) < 2) lua_pushnil(L);
      lua_pushlightuserdata(L, frozen);
      if (lua_pcall(L, 2, 1, 0) != LUA_OK) {
        frozen->error = "the data module's data does not fit in memory";
      }
      if (!frozen->error.empty()) {
        outcome.status = ScriptOutcome::Status::Failed;
        outcome.description = frozen->error;
        outcome.message = script.name + ": " + frozen->error;
      }
    }
  }
  EndControls(run, outcome);
  outcome.peakCharge = run.peakCharge;
  if (warm && healthy && run.stop == Stop::None) {
    lua_settop(L, 0);
    run.page = nullptr;
    lua_sethook(L, nullptr, 0, 0);
    // Putting the state back makes next to nothing: no limit for it.
    run.memoryLimit = std::numeric_limits<std::size_t>::max() / 2;
    lua_pushcfunction(L, FinishPage);
    leave.keep = lua_pcall(L, 0, 0, 0) == LUA_OK;
    lua_settop(L, 0);
    if (leave.keep && home.luaBytes > home.settledBytes + kGarbageKept) {
      lua_gc(L, LUA_GCCOLLECT);
      home.settledBytes = home.luaBytes;
    }
  }
  return outcome;
}

}  // namespace

ScriptOutcome RunScript(const CompiledScript& script, const hx::Loader& loader,
                        const std::shared_ptr<hx::ScriptingContext>& context,
                        const ScriptLimits& limits, SharedDataCache* data) {
  return RunChunk(script, loader, context, limits, data, nullptr);
}

void CloseThreadState() {
  if (threadHome && !threadHome->run) threadHome.reset();
}

SharedDataCache::SharedDataCache(std::filesystem::path folder, const hx::Loader& loader,
                                 ScriptLimits limits)
    : folder_(std::move(folder)), loader_(loader), limits_(limits) {}

SharedDataCache::~SharedDataCache() = default;

std::shared_ptr<const CompiledScript> SharedDataCache::Code(std::string_view fileName) {
  // "_name.lua", the name of letters, digits, "-" and "_": never a page, never outside the folder.
  constexpr std::string_view kExtension = ".lua";
  if (fileName.size() < 2 + kExtension.size() || fileName.size() > 64 || fileName[0] != '_' ||
      !fileName.ends_with(kExtension)) {
    return nullptr;
  }
  for (const char c : fileName.substr(1, fileName.size() - 1 - kExtension.size())) {
    const bool nameCharacter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                               (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!nameCharacter) return nullptr;
  }
  return scripts_.Get(folder_ / fileName);
}

std::shared_ptr<const SharedData> SharedDataCache::Get(std::string_view fileName) {
  auto script = Code(fileName);
  if (!script) return nullptr;
  {
    std::lock_guard lock(mutex_);
    const auto known = versions_.find(fileName);
    if (known != versions_.end() && known->second.script == script) return known->second.data;
  }
  auto data = std::make_shared<SharedData>();
  // Data modules read no data modules: one cannot wait on itself.
  const ScriptOutcome outcome = RunChunk(*script, loader_, std::make_shared<hx::MemoryContext>(),
                                         limits_, nullptr, data.get());
  if (outcome.status != ScriptOutcome::Status::Done) {
    data->tables.clear();
    data->error = outcome.message;
  }
  std::lock_guard lock(mutex_);
  versions_[std::string(fileName)] = Version{script, data};
  return data;
}

}  // namespace hx::scripting
