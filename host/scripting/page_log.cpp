// print and Server.Log: a page's lines for the host's log (the page context's PageLog). A page
// writes at most kPageLines lines, each cut at kLineBytes; the lines past the cap are counted,
// and the count is one line of its own when the page ends, so a page printing in a loop neither
// floods the log nor holds the host up for more than those lines.

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "page_library.h"

namespace hx::scripting {
namespace {

constexpr std::uint32_t kPageLines = 200;
constexpr std::size_t kLineBytes = 4096;

// The page objects' functions take their table as upvalue: Server.Log(x) and Server:Log(x).
int FirstArgument(lua_State* L) {
  return lua_rawequal(L, 1, lua_upvalueindex(1)) ? 2 : 1;
}

// "name.lua:12" of the nearest Lua function up the stack from the log's function.
void WhereCalled(lua_State* L, char* out, std::size_t size) {
  lua_Debug frame;
  for (int level = 1; lua_getstack(L, level, &frame); ++level) {
    if (lua_getinfo(L, "Sl", &frame) && frame.currentline > 0) {
      std::snprintf(out, size, "%s:%d", frame.short_src, frame.currentline);
      return;
    }
  }
  std::snprintf(out, size, "?");
}

// The arguments from `first` on, each as tostring shows it, joined by tabs as print joins them,
// and cut at kLineBytes; then the line to the log.
// stack: arguments -> arguments, (line)
int WriteLine(lua_State* L, PageLogLevel level, int first) {
  PageRun& run = RunOf(L);
  if (!run.log) return 0;
  if (run.logLines >= kPageLines) {
    if (run.logDropped++ == 0) WhereCalled(L, run.droppedAt, sizeof run.droppedAt);
    return 0;
  }
  ++run.logLines;
  const int last = lua_gettop(L);
  std::size_t bytes = 0;
  int pieces = 0;
  for (int i = first; i <= last && bytes < kLineBytes; ++i) {
    luaL_checkstack(L, 3, "too many arguments to log");
    if (i > first) {
      lua_pushliteral(L, "\t");
      ++bytes;
      ++pieces;
    }
    std::size_t length = 0;
    const char* text = luaL_tolstring(L, i, &length);
    if (bytes + length > kLineBytes) {
      lua_pushlstring(L, text, kLineBytes - std::min(bytes, kLineBytes));
      lua_remove(L, -2);
      lua_pushliteral(L, "...");
      ++pieces;
    }
    bytes += length;
    ++pieces;
  }
  lua_concat(L, pieces);
  std::size_t length = 0;
  const char* line = lua_tolstring(L, -1, &length);
  char where[96];
  WhereCalled(L, where, sizeof where);
  run.log->LogLine(level, where, std::string_view(line, length));
  return 0;
}

// print(...): a line at the info level.
// stack: values -> (none)
int Print(lua_State* L) {
  return WriteLine(L, PageLogLevel::Info, 1);
}

// Server.Log(level, text): level "debug", "info", "warning" or "error".
// stack: [Server,] level, text -> (none)
int Log(lua_State* L) {
  const int first = FirstArgument(L);
  static const char* const kLevels[] = {"debug", "info", "warning", "error", nullptr};
  const int level = luaL_checkoption(L, first, nullptr, kLevels);
  luaL_checkany(L, first + 1);
  return WriteLine(L, static_cast<PageLogLevel>(level), first + 1);
}

}  // namespace

void OpenPrint(lua_State* L) {
  lua_pushcfunction(L, Print);
  lua_setglobal(L, "print");
}

void OpenPageLog(lua_State* L) {
  lua_getglobal(L, "Server");
  lua_pushliteral(L, "Log");
  lua_pushvalue(L, -2);
  lua_pushcclosure(L, Log, 1);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

void FinishPageLog(PageRun& run) {
  if (!run.log || run.logDropped == 0) return;
  char text[160];
  std::snprintf(text, sizeof text, "%llu more lines dropped (a page writes at most %u)",
                static_cast<unsigned long long>(run.logDropped), unsigned{kPageLines});
  run.log->LogLine(PageLogLevel::Warning, run.droppedAt, text);
  run.logDropped = 0;
}

}  // namespace hx::scripting
