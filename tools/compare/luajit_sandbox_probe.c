/* What of the page sandbox would hold under LuaJIT: each of the host's limits tried the way the
 * host applies it under Lua 5.4, in a child process (a page that is never stopped is killed after
 * two seconds). Not part of the build; against Debian's libluajit-5.1-dev:
 *
 *   cc -O2 -I/usr/include/luajit-2.1 tools/compare/luajit_sandbox_probe.c \
 *      -l:libluajit-5.1.a -lm -ldl -o /tmp/luajit_sandbox_probe && /tmp/luajit_sandbox_probe
 */
#define _GNU_SOURCE
#include <lauxlib.h>
#include <lua.h>
#include <luajit.h>
#include <lualib.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

/* The memory limit: an allocator that counts the state's bytes and refuses past its budget. */
struct Budget {
  size_t used, limit, refused;
};

static void* CountingAlloc(void* ud, void* ptr, size_t osize, size_t nsize) {
  struct Budget* b = ud;
  if (nsize == 0) {
    if (ptr) b->used -= osize;
    free(ptr);
    return NULL;
  }
  size_t old = ptr ? osize : 0;
  if (nsize > old && b->used + (nsize - old) > b->limit) {
    ++b->refused;
    return NULL;
  }
  void* block = realloc(ptr, nsize);
  if (block) b->used = b->used - old + nsize;
  return block;
}

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

/* The time limit as a count hook (every 1,000 instructions) that stops the page past its time. */
static double deadline;
static void StopPastDeadline(lua_State* L, lua_Debug* ar) {
  (void)ar;
  if (Now() > deadline) luaL_error(L, "time limit");
}

/* The time limit as the host sets it now: no hook until a timer's signal at the deadline. */
static lua_State* timed;
static void StopNow(lua_State* L, lua_Debug* ar) {
  (void)ar;
  luaL_error(L, "time limit");
}
static void AtDeadline(int signal) {
  (void)signal;
  lua_sethook(timed, StopNow, LUA_MASKCOUNT, 1);
}

static lua_State* NewPage(int jit, struct Budget* budget) {
  lua_State* L = budget ? lua_newstate(CountingAlloc, budget) : luaL_newstate();
  if (!L) return NULL;
  luaL_openlibs(L);
  luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | (jit ? LUAJIT_MODE_ON : LUAJIT_MODE_OFF));
  return L;
}

static int Run(lua_State* L, const char* code) {
  if (luaL_loadstring(L, code) != 0) return -1;
  return lua_pcall(L, 0, 0, 0);
}

/* Runs one case in a child; prints what happened and how long it took. */
static void Case(const char* name, int (*body)(int jit), int jit) {
  fflush(stdout);
  const double started = Now();
  pid_t child = fork();
  if (child == 0) _exit(body(jit));
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (Now() - started > 2.0) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      printf("  %-44s JIT %-3s not stopped: killed after 2 s\n", name, jit ? "on" : "off");
      return;
    }
    usleep(10000);
  }
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 100;
  printf("  %-44s JIT %-3s %s after %.0f ms\n", name, jit ? "on" : "off",
         code == 0   ? "stopped"
         : code == 3 ? "refused: lua_newstate gave no state"
                     : "failed",
         (Now() - started) * 1e3);
}

static const char* kEndlessLoop = "local i = 0 while true do i = i + 1 end";

static int CountHook(int jit) {
  lua_State* L = NewPage(jit, NULL);
  deadline = Now() + 0.1;
  lua_sethook(L, StopPastDeadline, LUA_MASKCOUNT, 1000);
  return Run(L, kEndlessLoop) == LUA_ERRRUN ? 0 : 1;
}

static int TimerSignal(int jit) {
  lua_State* L = NewPage(jit, NULL);
  timed = L;
  signal(SIGALRM, AtDeadline);
  struct itimerval at = {{0, 10000}, {0, 100000}}; /* 100 ms, then every 10 ms */
  setitimer(ITIMER_REAL, &at, NULL);
  return Run(L, kEndlessLoop) == LUA_ERRRUN ? 0 : 1;
}

static int MemoryLimit(int jit) {
  struct Budget budget = {0, 8u << 20, 0};
  lua_State* L = NewPage(jit, &budget);
  if (!L) return 3;
  const int status = Run(L, "local t = {} for i = 1, 1e8 do t[i] = {} end");
  return status == LUA_ERRMEM && budget.used <= budget.limit ? 0 : 1;
}

/* The per-page environment: one compiled chunk run with each page's globals, its closures
 * keeping the globals they were made with. */
static void Environments(void) {
  lua_State* L = NewPage(1, NULL);
  const char* code =
      "local chunk = assert(loadstring('x = (x or 0) + 1 return function() return x end'))\n"
      "local pageA, pageB = {}, {}\n"
      "setfenv(chunk, pageA) local readA = chunk()\n"
      "setfenv(chunk, pageB) chunk() chunk()\n"
      "local ok, viaLoad = pcall(load, 'return y', 'page', 't', {y = 7})\n"
      "return readA(), pageB.x, rawget(_G, 'x'), ok and type(viaLoad) == 'function' and viaLoad()";
  if (luaL_loadstring(L, code) != 0 || lua_pcall(L, 0, 4, 0) != 0) {
    printf("  per-page environment: %s\n", lua_tostring(L, -1));
    return;
  }
  printf(
      "  per-page environment (setfenv on the kept chunk): page A sees x = %g, page B x = %g, "
      "the state's own x is %s; load with an env table: %s\n",
      lua_tonumber(L, 1), lua_tonumber(L, 2), lua_isnil(L, 3) ? "unset" : "set",
      lua_toboolean(L, 4) ? "yes" : "no");
  lua_close(L);
}

/* The pattern matcher: the host's own string.find in place of LuaJIT's, still called from a loop
 * the JIT compiles (the JIT only inlines its own built-in functions). */
static int calls;
static int CountingFind(lua_State* L) {
  ++calls;
  lua_pushnil(L);
  return 1;
}
static void PatternMatcher(void) {
  lua_State* L = NewPage(1, NULL);
  lua_getglobal(L, "string");
  lua_pushcfunction(L, CountingFind);
  lua_setfield(L, -2, "find");
  lua_pop(L, 1);
  Run(L, "local s = 'abc' for i = 1, 10000 do s:find('(b+)+$') end");
  printf("  pattern matcher: the host's string.find called %d times of 10000 in a compiled loop\n",
         calls);
  lua_close(L);
}

/* What the pages' 5.4 code meets: each snippet compiled and run, or its error. */
static void Language(void) {
  static const char* const snippets[] = {
      "return 7 // 2",
      "return 6 & 3",
      "return math.tointeger(3.0)",
      "return math.type(1)",
      "local x <const> = 1 return x",
      "do local f <close> = nil end return 1",
      "goto done ::done:: return 1",
      "return utf8 and utf8.char(72)",
      "return string.pack and string.pack('i4', 1)",
      "return table.move and #table.move({1, 2}, 1, 2, 1, {})",
      "return tostring(2^53)",
      "return string.format('%d', 3.0)",
      "return 9007199254740993",
  };
  lua_State* L = NewPage(1, NULL);
  for (size_t i = 0; i < sizeof snippets / sizeof *snippets; ++i) {
    const int status = luaL_loadstring(L, snippets[i]) || lua_pcall(L, 0, 1, 0);
    const char* shown = lua_isnil(L, -1) ? "nil" : lua_tostring(L, -1);
    printf("  %-56s %s%s\n", snippets[i], status ? "error: " : "-> ", shown ? shown : "(value)");
    lua_pop(L, 1);
  }
  lua_close(L);
}

int main(void) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  (void)luaL_dostring(L, "return jit.version .. ', GC64 ' .. tostring(require('ffi').abi('gc64'))");
  printf("%s\n", lua_tostring(L, -1));
  lua_close(L);
  printf("limits:\n");
  for (int jit = 1; jit >= 0; --jit) {
    Case("time limit, count hook every 1,000", CountHook, jit);
    Case("time limit, hook set by a timer signal", TimerSignal, jit);
    Case("memory limit, counting allocator (8 MB)", MemoryLimit, jit);
  }
  Environments();
  PatternMatcher();
  printf("language:\n");
  Language();
  return 0;
}
