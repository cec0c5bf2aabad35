// The members a page answers forms with: Response.SetCookie, Server.FormToken and
// Server.AcceptPostsWithoutToken, and the stop at a POST the host refused, which every member
// that would show the POST calls first.

#include <string>
#include <string_view>

#include "hx/text.h"
#include "page_limits.h"
#include "page_objects.h"

namespace hx::scripting {
namespace {

int FirstArgument(lua_State* L) {
  return lua_rawequal(L, 1, lua_upvalueindex(1)) ? 2 : 1;
}

// The page's answer, or the page's error when its host lets it set nothing but markup.
PageAnswer& FormAnswerOf(lua_State* L, const char* member) {
  PageRun& run = RunOf(L);
  if (!run.answer) luaL_error(L, "%s: this host's pages answer with markup only", member);
  return *run.answer;
}

// Raises run.text, when not empty, as the page's error naming the member.
// stack: -> (error raised, or unchanged)
void RaiseRefusal(lua_State* L, Failure failure, const char* member) {
  if (failure != Failure::None) RaiseFailure(L, failure);
  PageRun& run = RunOf(L);
  if (run.text.empty()) return;
  luaL_where(L, 1);
  lua_pushfstring(L, "%s: ", member);
  lua_pushlstring(L, run.text.data(), run.text.size());
  run.text.clear();
  lua_concat(L, 3);
  lua_error(L);
}

// The text of the table's field, when it is set; the page's error when it is not a text.
// stack: unchanged
std::optional<std::string_view> TextField(lua_State* L, int table, const char* name) {
  const int type = lua_getfield(L, table, name);
  std::size_t length = 0;
  const char* text = type == LUA_TSTRING ? lua_tolstring(L, -1, &length) : nullptr;
  lua_pop(L, 1);  // the table keeps the string alive
  if (type == LUA_TNIL) return std::nullopt;
  if (!text) luaL_error(L, "Response.SetCookie: %s is a text", name);
  return std::string_view(text, length);
}

// stack: unchanged
std::optional<bool> BooleanField(lua_State* L, int table, const char* name) {
  const int type = lua_getfield(L, table, name);
  const bool value = lua_toboolean(L, -1);
  lua_pop(L, 1);
  if (type == LUA_TNIL) return std::nullopt;
  if (type != LUA_TBOOLEAN) luaL_error(L, "Response.SetCookie: %s is true or false", name);
  return value;
}

// stack: unchanged
std::optional<std::int64_t> IntegerField(lua_State* L, int table, const char* name) {
  const int type = lua_getfield(L, table, name);
  int whole = 0;
  const lua_Integer value = lua_tointegerx(L, -1, &whole);
  lua_pop(L, 1);
  if (type == LUA_TNIL) return std::nullopt;
  if (type != LUA_TNUMBER || !whole) {
    luaL_error(L, "Response.SetCookie: %s is a whole number", name);
  }
  return value;
}

// The attributes of the table at the index; a key that names none is the page's error, so a
// misspelt one is not silently dropped.
// stack: unchanged
PageCookie ReadCookieAttributes(lua_State* L, int table) {
  static constexpr std::string_view kNames[] = {"MaxAge",   "Expires",  "Path",  "Domain",
                                                "SameSite", "HttpOnly", "Secure"};
  lua_pushnil(L);
  while (lua_next(L, table) != 0) {
    lua_pop(L, 1);
    const bool named = lua_type(L, -1) == LUA_TSTRING;
    const std::string_view key = named ? lua_tostring(L, -1) : std::string_view();
    bool known = false;
    for (const std::string_view name : kNames) known = known || (named && key == name);
    if (!known) {
      luaL_error(L, "Response.SetCookie: %s is no cookie attribute",
                 luaL_tolstring(L, -1, nullptr));
    }
  }
  PageCookie cookie;
  cookie.maxAge = IntegerField(L, table, "MaxAge");
  cookie.expires = TextField(L, table, "Expires");
  cookie.path = TextField(L, table, "Path");
  cookie.domain = TextField(L, table, "Domain");
  cookie.sameSite = TextField(L, table, "SameSite");
  cookie.httpOnly = BooleanField(L, table, "HttpOnly");
  cookie.secure = BooleanField(L, table, "Secure");
  return cookie;
}

// Response.SetCookie(name, value [, attributes])
// stack: [Response,] name, value [, attributes] -> (none)
int SetCookie(lua_State* L) {
  const int first = FirstArgument(L);
  std::size_t nameLength = 0;
  std::size_t valueLength = 0;
  const char* name = luaL_checklstring(L, first, &nameLength);
  const char* value = luaL_checklstring(L, first + 1, &valueLength);
  PageCookie cookie;
  if (!lua_isnoneornil(L, first + 2)) {
    luaL_checktype(L, first + 2, LUA_TTABLE);
    cookie = ReadCookieAttributes(L, first + 2);
  }
  PageAnswer& answer = FormAnswerOf(L, "Response.SetCookie");
  PageRun& run = RunOf(L);
  const Failure failure = TryWork(run, [&] {
    run.text = answer.SetCookie({name, nameLength}, {value, valueLength}, cookie);
  });
  RaiseRefusal(L, failure, "Response.SetCookie");
  return 0;
}

// Server.FormToken([path]): the token a form posting to the path (this page's by default)
// carries in its hx_token field.
// stack: [Server,] [path] -> token
int FormToken(lua_State* L) {
  const int first = FirstArgument(L);
  PageAnswer& answer = FormAnswerOf(L, "Server.FormToken");
  PageRun& run = RunOf(L);
  std::size_t length = 0;
  const char* path = lua_isnoneornil(L, first) ? nullptr : luaL_checklstring(L, first, &length);
  bool made = false;
  const Failure failure = TryWork(run, [&] {
    const std::string ownPath =
        path ? std::string(path, length) : run.context->Request()->ServerVariables("URL");
    std::string token;
    run.text = answer.FormToken(ownPath, token);
    made = run.text.empty();
    if (made) run.text = std::move(token);
  });
  if (!made) RaiseRefusal(L, failure, "Server.FormToken");
  lua_pushlstring(L, run.text.data(), run.text.size());
  run.text.clear();
  return 1;
}

// Server.AcceptPostsWithoutToken(): this page takes a POST without a form token, at its own
// risk (an API endpoint); a form from another site stays refused.
// stack: [Server] -> (none)
int AcceptPostsWithoutToken(lua_State* L) {
  FormAnswerOf(L, "Server.AcceptPostsWithoutToken").AcceptPostsWithoutToken();
  return 0;
}

bool StartsIgnoringCase(std::string_view text, std::string_view start) {
  return text.size() >= start.size() && EqualsIgnoringCase(text.substr(0, start.size()), start);
}

}  // namespace

bool ShowsThePost(std::string_view name) {
  return EqualsIgnoringCase(name, "REQUEST_METHOD") || StartsIgnoringCase(name, "CONTENT_") ||
         StartsIgnoringCase(name, "CONTENT-") || StartsIgnoringCase(name, "HTTP_CONTENT_");
}

void StopIfPostRefused(lua_State* L) {
  PageRun& run = RunOf(L);
  bool refused = false;
  const Failure failure =
      TryWork(run, [&] { refused = run.answer && !run.answer->PostRefusal().empty(); });
  if (failure != Failure::None) RaiseFailure(L, failure);
  if (refused) luaL_error(L, "%s", StopPage(L, Stop::Refused));
}

// stack: unchanged (Response and Server given their members)
void OpenFormMembers(lua_State* L) {
  static const luaL_Reg response[] = {{"SetCookie", SetCookie}, {nullptr, nullptr}};
  static const luaL_Reg server[] = {{"FormToken", FormToken},
                                    {"AcceptPostsWithoutToken", AcceptPostsWithoutToken},
                                    {nullptr, nullptr}};
  lua_getglobal(L, "Response");
  lua_pushvalue(L, -1);
  luaL_setfuncs(L, response, 1);
  lua_pop(L, 1);
  lua_getglobal(L, "Server");
  lua_pushvalue(L, -1);
  luaL_setfuncs(L, server, 1);
  lua_pop(L, 1);
}

}  // namespace hx::scripting
