// The standard library as a page gets it: the functions that would get round the page's limits
// are guarded. pcall and xpcall let a stopped page's error go on, the coroutine functions tell the
// deadline's timer which coroutine runs, and the functions that run long in C or past the hook
// (string.rep, table.move, finalizers, collectgarbage, binary chunks) are bounded or refused.

#include <cstring>
#include <utility>

#include "page_limits.h"
#include "page_timer.h"

namespace hx::scripting {
namespace {

// pcall and xpcall, except that once the page is stopped (or out of memory) they pass the error
// on instead of catching it. Kept yieldable like Lua's own, so the hook can leave the page from
// inside a pcall.
// stack: [handler,] true, results -> true, results (or false, error)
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

// stack: f, arguments -> true, results (or false, error)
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

// stack: f, handler, arguments -> true, results (or false, error)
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
// stack: arguments -> results (or error)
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
// stack: arguments -> results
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

// The function coroutine.wrap makes: resumes its coroutine (upvalue 1) as Lua's own wrapper
// does, and closes the to-be-closed variables of a coroutine that failed, except once the page
// is stopped. The hook raised the stop's error, which leaves the coroutine's hooks off, so a
// __close run then would never meet the time limit; the coroutine is left as it is.
// stack: arguments -> results
int ResumeWrapped(lua_State* L) {
  lua_State* co = lua_tothread(L, lua_upvalueindex(1));
  const int arguments = lua_gettop(L);
  if (!lua_checkstack(co, arguments)) return luaL_error(L, "too many arguments to resume");
  lua_xmove(L, co, arguments);
  int results = 0;
  EnterCoroutine(co, Hook);
  int status = lua_resume(co, L, arguments, &results);
  EnterCoroutine(L, Hook);
  if (status == LUA_OK || status == LUA_YIELD) {
    if (!lua_checkstack(L, results + 1)) {
      lua_pop(co, results);
      return luaL_error(L, "too many results to resume");
    }
    lua_xmove(co, L, results);
    return results;
  }
  lua_xmove(co, L, 1);
  status = lua_status(co);
  if (status != LUA_OK && status != LUA_YIELD && RunOf(L).stop == Stop::None) {
    status = lua_resetthread(co);
    lua_xmove(co, L, 1);
  }
  // A text error gets the caller's place in front, as Lua's own wrapper gives it.
  if (status != LUA_ERRMEM && lua_type(L, -1) == LUA_TSTRING) {
    luaL_where(L, 1);
    lua_insert(L, -2);
    lua_concat(L, 2);
  }
  return lua_error(L);
}

// coroutine.wrap(f): the coroutine Lua's own makes, resumed through ResumeWrapped.
// stack: f -> wrapper
int WrapCoroutine(lua_State* L) {
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, 1);
  if (!lua_getupvalue(L, -1, 1)) lua_pushnil(L);  // the coroutine of Lua's wrapper
  lua_pushcclosure(L, ResumeWrapped, 1);
  return 1;
}

// Finalizers run with hooks off (also when the state closes), beyond any time limit.
// stack: table, metatable -> table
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

// stack: option -> kilobytes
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
// stack: chunk [, name [, mode [, env]]] -> function (or nil, error)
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
// stack: text, count [, separator] -> text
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
// stack: a1, f, e, t [, a2] -> a2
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

// stack: table -> table (table[name] wrapped)
void Wrap(lua_State* L, const char* name, lua_CFunction function) {
  lua_getfield(L, -1, name);
  lua_pushcclosure(L, function, 1);
  lua_setfield(L, -2, name);
}

}  // namespace

// stack: unchanged (the globals and library tables set)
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

}  // namespace hx::scripting
