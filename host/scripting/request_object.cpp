// The Request members a page reads beyond the query: Method, Form, FormValues, Files, Cookies and
// Headers, from the host's request (PageRequest). A context whose request is no PageRequest (a
// test's) shows a GET without form, cookies or header fields. Those that show a POST stop the
// page while the host refuses it (StopIfPostRefused).

#include <string>

#include "page_limits.h"
#include "page_objects.h"
#include "page_request.h"

namespace hx::scripting {
namespace {

const PageRequest* PageRequestOf(PageRun& run) {
  return dynamic_cast<const PageRequest*>(run.context->Request().get());
}

int FirstArgument(lua_State* L) {
  return lua_rawequal(L, 1, lua_upvalueindex(1)) ? 2 : 1;
}

// The text a lookup left in the run, pushed.
// stack: -> text
int PushRunText(lua_State* L, Failure failure) {
  if (failure != Failure::None) RaiseFailure(L, failure);
  PageRun& run = RunOf(L);
  lua_pushlstring(L, run.text.data(), run.text.size());
  run.text.clear();
  return 1;
}

// Request.Form(name): the field's values joined with ", ", empty when absent.
// stack: [Request,] name -> text
int Form(lua_State* L) {
  StopIfPostRefused(L);
  std::size_t length = 0;
  const char* name = luaL_checklstring(L, FirstArgument(L), &length);
  PageRun& run = RunOf(L);
  return PushRunText(L, TryWork(run, [&] {
                       run.text.clear();
                       const PageRequest* request = PageRequestOf(run);
                       if (!request) return;
                       bool first = true;
                       for (const auto& value : request->FormValues({name, length})) {
                         if (!first) run.text += ", ";
                         run.text += value;
                         first = false;
                       }
                     }));
}

// Request.FormValues(name): a sequence of the field's values in the order of the body.
// stack: [Request,] name -> values
int FormValues(lua_State* L) {
  StopIfPostRefused(L);
  std::size_t length = 0;
  const char* name = luaL_checklstring(L, FirstArgument(L), &length);
  PageRun& run = RunOf(L);
  PushTexts(L, run, [&] {
    const PageRequest* request = PageRequestOf(run);
    return request ? request->FormValues({name, length}) : std::vector<std::string>();
  });
  return 1;
}

// Request.Files(name [, n]): the field's n-th file (the first by default) as a table of name,
// type, size and contents; nil when there is none. The contents are a Lua string of their own,
// counted against the page's memory like any other.
// stack: [Request,] name [, n] -> file or nil
int Files(lua_State* L) {
  StopIfPostRefused(L);
  const int first = FirstArgument(L);
  std::size_t length = 0;
  const char* name = luaL_checklstring(L, first, &length);
  const lua_Integer wanted = luaL_optinteger(L, first + 1, 1);
  PageRun& run = RunOf(L);
  UploadedFileView file;  // views into the request, which outlives the page
  bool found = false;
  const Failure failure = TryWork(run, [&] {
    const PageRequest* request = PageRequestOf(run);
    if (!request || wanted < 1) return;
    const auto files = request->Files({name, length});
    if (static_cast<std::size_t>(wanted) > files.size()) return;
    file = files[static_cast<std::size_t>(wanted - 1)];
    found = true;
  });
  if (failure != Failure::None) RaiseFailure(L, failure);
  if (!found) {
    lua_pushnil(L);
    return 1;
  }
  lua_createtable(L, 0, 4);
  lua_pushlstring(L, file.fileName.data(), file.fileName.size());
  lua_setfield(L, -2, "name");
  lua_pushlstring(L, file.contentType.data(), file.contentType.size());
  lua_setfield(L, -2, "type");
  lua_pushinteger(L, static_cast<lua_Integer>(file.contents.size()));
  lua_setfield(L, -2, "size");
  lua_pushlstring(L, file.contents.data(), file.contents.size());
  lua_setfield(L, -2, "contents");
  return 1;
}

// Request.Cookies(name): the cookie's value as the browser sent it, empty when absent.
// stack: [Request,] name -> text
int Cookies(lua_State* L) {
  std::size_t length = 0;
  const char* name = luaL_checklstring(L, FirstArgument(L), &length);
  PageRun& run = RunOf(L);
  return PushRunText(L, TryWork(run, [&] {
                       const PageRequest* request = PageRequestOf(run);
                       run.text = request ? request->Cookie({name, length}) : std::string();
                     }));
}

// Request.Headers(name): the header field's value (any letter case), several joined with ", ".
// stack: [Request,] name -> text
int Headers(lua_State* L) {
  std::size_t length = 0;
  const char* name = luaL_checklstring(L, FirstArgument(L), &length);
  if (ShowsThePost({name, length})) StopIfPostRefused(L);
  PageRun& run = RunOf(L);
  return PushRunText(L, TryWork(run, [&] {
                       const PageRequest* request = PageRequestOf(run);
                       run.text = request ? request->Header({name, length}) : std::string();
                     }));
}

// Request.Method, read through the metatable so that a refused POST stops the page.
// stack: Request, key -> value
int RequestIndex(lua_State* L) {
  if (lua_type(L, 2) != LUA_TSTRING || std::string_view(lua_tostring(L, 2)) != "Method") return 0;
  StopIfPostRefused(L);
  const PageRequest* request = PageRequestOf(RunOf(L));
  const std::string_view method = request ? request->Method() : std::string_view("GET");
  lua_pushlstring(L, method.data(), method.size());
  return 1;
}

}  // namespace

// stack: unchanged (the global Request given its members)
void OpenRequestMembers(lua_State* L) {
  static const luaL_Reg members[] = {{"Form", Form},       {"FormValues", FormValues},
                                     {"Files", Files},     {"Cookies", Cookies},
                                     {"Headers", Headers}, {nullptr, nullptr}};
  lua_getglobal(L, "Request");
  lua_pushvalue(L, -1);
  luaL_setfuncs(L, members, 1);
  lua_createtable(L, 0, 2);
  lua_pushcfunction(L, RequestIndex);
  lua_setfield(L, -2, "__index");
  lua_pushliteral(L, "Request");
  lua_setfield(L, -2, "__metatable");
  lua_setmetatable(L, -2);
  lua_pop(L, 1);
}

}  // namespace hx::scripting
