// Server.Files: the host's data folder (--data) as a page reads it. List(path) gives a folder's
// entries sorted by name, Read(path) a regular file's text; a path the folder refuses gives nil
// and why, so a page can show it. The entries and the text count against the page's memory
// while they are made; past a cap the page fails.

#include <algorithm>
#include <string>

#include "page_limits.h"
#include "page_objects.h"

namespace hx::scripting {
namespace {

using hx::host::DataFolder;

int FirstArgument(lua_State* L) {
  return lua_rawequal(L, 1, lua_upvalueindex(1)) ? 2 : 1;
}

// What a request to the folder was allowed of the page's memory, given back when it is done:
// by then its result is Lua's, which Lua's allocator counts.
struct Allowance {
  PageRun& run;
  std::size_t bytes = 0;

  DataFolder::Budget Budget() {
    return [this](std::size_t more) {
      if (!TryReserve(run, more)) return false;
      bytes += more;
      return true;
    };
  }
  void GiveBack() {
    run.chargedBytes -= std::min(bytes, run.chargedBytes);
    bytes = 0;
  }
};

// After a request: nil and why for a refusal (returns 2), the page's error for a cap or its
// limit, or 0 when it was done. Only Lua values are left when an error is raised.
// stack: -> (nil, why), or unchanged
int AnswerUnlessDone(lua_State* L, DataFolder::Outcome outcome, Failure failure,
                     const char* member) {
  PageRun& run = RunOf(L);
  if (failure != Failure::None) {
    run.entries.clear();
    RaiseFailure(L, failure);
  }
  if (outcome == DataFolder::Outcome::Done) return 0;
  run.entries.clear();
  if (outcome == DataFolder::Outcome::OverBudget) {
    luaL_error(L, "%s", StopPage(L, run.stop == Stop::None ? Stop::Memory : run.stop));
  }
  const bool refused = outcome == DataFolder::Outcome::Refused;
  if (refused) lua_pushnil(L);
  lua_pushlstring(L, run.text.data(), run.text.size());
  run.text.clear();
  if (refused) return 2;
  luaL_where(L, 1);
  lua_pushfstring(L, "Server.Files.%s: ", member);
  lua_rotate(L, -3, 2);
  lua_concat(L, 3);
  return lua_error(L);
}

// Server.Files.List([path]): a sequence of {name, kind, size, modified}, sorted by name; kind is
// "file", "folder", "link" or "other", modified in seconds since the epoch.
// stack: [Files,] [path] -> entries, or nil and why
int List(lua_State* L) {
  std::size_t length = 0;
  const char* path = luaL_optlstring(L, FirstArgument(L), "", &length);
  PageRun& run = RunOf(L);
  if (run.answer) run.answer->Read(PageInput::DataFiles);
  Allowance allowance{run};
  DataFolder::Outcome outcome = DataFolder::Outcome::Done;
  const Failure failure = TryWork(run, [&] {
    outcome = run.files->List({path, length}, run.entries, run.text, allowance.Budget());
    std::sort(run.entries.begin(), run.entries.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
  });
  allowance.GiveBack();
  if (const int answered = AnswerUnlessDone(L, outcome, failure, "List")) return answered;
  lua_createtable(L, static_cast<int>(run.entries.size()), 0);
  lua_Integer index = 0;
  for (const DataFolder::Entry& entry : run.entries) {
    lua_createtable(L, 0, 4);
    lua_pushlstring(L, entry.name.data(), entry.name.size());
    lua_setfield(L, -2, "name");
    lua_pushstring(L, hx::host::KindName(entry.kind));
    lua_setfield(L, -2, "kind");
    lua_pushinteger(L, entry.size);
    lua_setfield(L, -2, "size");
    lua_pushinteger(L, entry.modified);
    lua_setfield(L, -2, "modified");
    lua_rawseti(L, -2, ++index);
  }
  run.entries.clear();
  return 1;
}

// Server.Files.Read(path): the regular file's bytes.
// stack: [Files,] path -> text, or nil and why
int Read(lua_State* L) {
  std::size_t length = 0;
  const char* path = luaL_checklstring(L, FirstArgument(L), &length);
  PageRun& run = RunOf(L);
  if (run.answer) run.answer->Read(PageInput::DataFiles);
  Allowance allowance{run};
  DataFolder::Outcome outcome = DataFolder::Outcome::Done;
  const Failure failure = TryWork(run, [&] {
    outcome = run.files->Read({path, length}, run.fileText, run.text, allowance.Budget());
  });
  allowance.GiveBack();
  if (outcome != DataFolder::Outcome::Done || failure != Failure::None) run.fileText.clear();
  if (const int answered = AnswerUnlessDone(L, outcome, failure, "Read")) return answered;
  lua_pushlstring(L, run.fileText.data(), run.fileText.size());
  run.fileText.clear();
  return 1;
}

}  // namespace

// stack: unchanged (Server.Files set when the page has a data folder)
void OpenFilesObject(lua_State* L) {
  if (!RunOf(L).files) return;
  static const luaL_Reg members[] = {{"List", List}, {"Read", Read}, {nullptr, nullptr}};
  lua_getglobal(L, "Server");
  lua_pushliteral(L, "Files");
  lua_createtable(L, 0, 4);
  lua_pushvalue(L, -1);
  luaL_setfuncs(L, members, 1);
  lua_pushinteger(L, static_cast<lua_Integer>(DataFolder::kMostEntries));
  lua_setfield(L, -2, "MostEntries");
  lua_pushinteger(L, static_cast<lua_Integer>(DataFolder::kMostBytes));
  lua_setfield(L, -2, "MostBytes");
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

}  // namespace hx::scripting
