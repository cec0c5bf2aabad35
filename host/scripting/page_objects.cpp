// The page objects: Server, Response and Request as the script reaches them, and the page context
// the controls get, whose Response and capture budget count against the page's limits.

#include <algorithm>
#include <string>

#include "hx/escape.h"
#include "hx/page_state.h"
#include "page_library.h"
#include "page_limits.h"
#include "page_locale.h"
#include "page_objects.h"
#include "page_state.h"

namespace hx::scripting {
namespace {

// The page's Response as the controls and the script write to it: every text counts against the
// page's memory, so neither a loop of Writes nor one of Show calls can fill the host's memory.
class MeteredResponse : public hx::Response {
 public:
  MeteredResponse(PageRun& run, std::shared_ptr<hx::Response> inner)
      : run_(run), inner_(std::move(inner)) {}
  // A page out of time is refused too, so that a Show writing piece after piece in C++ ends at
  // the deadline, not when the memory limit at last stops it.
  void Write(std::string_view text) override {
    if (StopIfTimeIsUp(run_) || !TryCharge(run_, text.size())) throw std::bad_alloc();
    inner_->Write(text);
  }

 private:
  PageRun& run_;
  std::shared_ptr<hx::Response> inner_;
};

class MeteredContext : public hx::ScriptingContext,
                       public hx::CaptureBudget,
                       public hx::PageSettings,
                       public PageLocale {
 public:
  MeteredContext(PageRun& run, std::shared_ptr<hx::ScriptingContext> inner)
      : run_(run),
        inner_(std::move(inner)),
        settings_(dynamic_cast<hx::PageSettings*>(inner_.get())),
        locale_(dynamic_cast<PageLocale*>(inner_.get())) {}
  // The page's locale is the wrapped context's too.
  std::string_view LocaleTag() const override { return locale_ ? locale_->LocaleTag() : ""; }
  bool ChooseLocale(std::string_view tag) override { return locale_ && locale_->ChooseLocale(tag); }
  std::string_view LocaleList() const override { return locale_ ? locale_->LocaleList() : ""; }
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
  PageLocale* locale_;                // the same
  std::shared_ptr<hx::Response> response_;
};

// The page objects' functions take their table as upvalue, so Response.Write(x) and
// Response:Write(x) both work.
int FirstArgument(lua_State* L) {
  return lua_rawequal(L, 1, lua_upvalueindex(1)) ? 2 : 1;
}

// stack: -> text
int PushText(lua_State* L, Failure failure) {
  if (failure != Failure::None) RaiseFailure(L, failure);
  PageRun& run = RunOf(L);
  lua_pushlstring(L, run.text.data(), run.text.size());
  run.text.clear();
  return 1;
}

// stack: [Server,] id -> object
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

// Server.PageState(): the page's one page state, over the page's context.
// stack: [Server] -> state
int PageStateObject(lua_State* L) {
  PageRun& run = RunOf(L);
  const Failure failure = TryWork(run, [&] {
    if (!run.pageState) run.pageState = std::make_shared<hx::PageState>(run.context);
    run.result = hx::Variant(run.pageState);
  });
  if (failure != Failure::None) RaiseFailure(L, failure);
  PushVariant(L, run.result);
  run.result = hx::Variant();
  return 1;
}

// Most texts a page encodes need nothing changed: then the page gets its own string back, and no
// new one is made.
// stack: [Server,] text -> text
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

// stack: [Server,] text -> text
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
// stack: [Response,] values -> (none)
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

// The page's answer, or the page's error when its host lets it set nothing but markup.
PageAnswer& AnswerOf(lua_State* L, const char* member) {
  PageRun& run = RunOf(L);
  if (!run.answer) luaL_error(L, "Response.%s: this host's pages answer with markup only", member);
  return *run.answer;
}

// Raises the refusal in run.text as the page's error, naming the member; nothing when the text
// is empty (the value was taken).
// stack: -> (error raised, or unchanged)
void RaiseIfRefused(lua_State* L, Failure failure, const char* member) {
  if (failure != Failure::None) RaiseFailure(L, failure);
  PageRun& run = RunOf(L);
  if (run.text.empty()) return;
  luaL_where(L, 1);
  lua_pushfstring(L, "Response.%s: ", member);
  lua_pushlstring(L, run.text.data(), run.text.size());
  run.text.clear();
  lua_concat(L, 3);
  lua_error(L);
}

// Ends the page: what it wrote so far is its answer. No pcall of the page catches this.
// stack: -> (error raised)
[[noreturn]] void EndPage(lua_State* L) {
  luaL_error(L, "%s", StopPage(L, Stop::Ended));
  __builtin_unreachable();
}

// Response.Status reads as a number, Response.ContentType as text.
// stack: Response, name -> value
int ResponseIndex(lua_State* L) {
  PageRun& run = RunOf(L);
  if (!run.answer || lua_type(L, 2) != LUA_TSTRING) return 0;
  const char* name = lua_tostring(L, 2);
  if (std::string_view(name) == "Status") {
    lua_pushinteger(L, run.answer->Status());
    return 1;
  }
  if (std::string_view(name) == "ContentType") {
    const Failure failure = TryWork(run, [&] { run.text = run.answer->ContentType(); });
    return PushText(L, failure);
  }
  return 0;
}

// Response.Status = 404 (or "404 Not Found"), Response.ContentType = "text/plain"; any other
// member is the page's error, so a misspelt one is not silently kept.
// stack: Response, name, value -> (none)
int ResponseNewIndex(lua_State* L) {
  const char* name = luaL_checkstring(L, 2);
  const std::string_view member(name);
  if (member != "Status" && member != "ContentType") {
    return luaL_error(L, "Response has no member %s to set", name);
  }
  PageAnswer& answer = AnswerOf(L, name);
  if (member == "Status" && lua_type(L, 3) == LUA_TNUMBER && !lua_isinteger(L, 3)) {
    return luaL_error(L, "Response.Status: a status is a whole number");
  }
  std::size_t length = 0;
  const char* value = luaL_checklstring(L, 3, &length);
  PageRun& run = RunOf(L);
  const Failure failure = TryWork(run, [&] {
    const std::string_view text(value, length);
    run.text = member == "Status" ? answer.SetStatus(text) : answer.SetContentType(text);
  });
  RaiseIfRefused(L, failure, name);
  return 0;
}

// Response.AddHeader(name, value)
// stack: [Response,] name, value -> (none)
int AddHeader(lua_State* L) {
  const int first = FirstArgument(L);
  std::size_t nameLength = 0;
  std::size_t valueLength = 0;
  const char* name = luaL_checklstring(L, first, &nameLength);
  const char* value = luaL_checklstring(L, first + 1, &valueLength);
  PageAnswer& answer = AnswerOf(L, "AddHeader");
  PageRun& run = RunOf(L);
  const Failure failure = TryWork(run, [&] {
    run.text =
        answer.AddHeader(std::string_view(name, nameLength), std::string_view(value, valueLength));
  });
  RaiseIfRefused(L, failure, "AddHeader");
  return 0;
}

// Response.CacheFor(seconds): the host may keep this answer that long (PageAnswer::CacheFor).
// stack: [Response,] seconds -> (none)
int CacheFor(lua_State* L) {
  const lua_Integer seconds = luaL_checkinteger(L, FirstArgument(L));
  PageAnswer& answer = AnswerOf(L, "CacheFor");
  PageRun& run = RunOf(L);
  RaiseIfRefused(L, TryWork(run, [&] { run.text = answer.CacheFor(seconds); }), "CacheFor");
  return 0;
}

// Response.End(): the page ends here, answered with what it wrote.
// stack: [Response] -> (error raised)
int End(lua_State* L) {
  EndPage(L);
}

// Response.Redirect(target [, origins]): a path on this site, or an address on one of the
// origins the page lists; the page ends with it.
// stack: [Response,] target [, origins] -> (error raised)
int Redirect(lua_State* L) {
  const int first = FirstArgument(L);
  std::size_t length = 0;
  const char* target = luaL_checklstring(L, first, &length);
  const bool withOrigins = !lua_isnoneornil(L, first + 1);
  if (withOrigins) luaL_checktype(L, first + 1, LUA_TTABLE);
  PageAnswer& answer = AnswerOf(L, "Redirect");
  PageRun& run = RunOf(L);
  run.origins.clear();
  // A page names the few sites it sends readers to; the list is copied for the host to read.
  constexpr lua_Integer kMostOrigins = 64;
  const lua_Integer count = withOrigins ? luaL_len(L, first + 1) : 0;
  if (count > kMostOrigins) {
    return luaL_error(L, "Response.Redirect: at most %d allowed origins", int{kMostOrigins});
  }
  for (lua_Integer i = 1; i <= count; ++i) {
    lua_rawgeti(L, first + 1, i);
    std::size_t originLength = 0;
    const char* origin = lua_tolstring(L, -1, &originLength);
    if (lua_type(L, -1) != LUA_TSTRING) {
      run.origins.clear();
      return luaL_error(L, "Response.Redirect: each allowed origin is a text");
    }
    const Failure failure = TryWork(run, [&] { run.origins.emplace_back(origin, originLength); });
    if (failure != Failure::None) {
      run.origins.clear();
      RaiseFailure(L, failure);
    }
    lua_pop(L, 1);
  }
  const Failure failure = TryWork(
      run, [&] { run.text = answer.Redirect(std::string_view(target, length), run.origins); });
  run.origins.clear();
  RaiseIfRefused(L, failure, "Redirect");
  EndPage(L);
}

// Server.LastError(): on the site's error page, the failure's text when the host shows errors.
// stack: [Server] -> text
int LastError(lua_State* L) {
  PageRun& run = RunOf(L);
  if (!run.answer) {
    lua_pushliteral(L, "");
    return 1;
  }
  return PushText(L, TryWork(run, [&] { run.text = run.answer->ErrorText(); }));
}

// stack: [Request,] name -> text
int QueryString(lua_State* L) {
  const char* name = luaL_checkstring(L, FirstArgument(L));
  PageRun& run = RunOf(L);
  return PushText(L, TryWork(run, [&] { run.text = run.context->Request()->QueryString(name); }));
}

// stack: [Request,] name -> text
int ServerVariables(lua_State* L) {
  const char* name = luaL_checkstring(L, FirstArgument(L));
  if (ShowsThePost(name)) StopIfPostRefused(L);
  PageRun& run = RunOf(L);
  return PushText(L,
                  TryWork(run, [&] { run.text = run.context->Request()->ServerVariables(name); }));
}

}  // namespace

void PushTexts(lua_State* L, PageRun& run, const std::function<std::vector<std::string>()>& read) {
  const Failure failure = TryWork(run, [&] {
    run.arguments.clear();
    for (auto& value : read()) run.arguments.emplace_back(std::move(value));
  });
  if (failure != Failure::None) RaiseFailure(L, failure);
  lua_createtable(L, static_cast<int>(run.arguments.size()), 0);
  for (std::size_t i = 0; i < run.arguments.size(); ++i) {
    PushVariant(L, run.arguments[i]);
    lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
  }
  run.arguments.clear();
}

namespace {

// stack: [Request,] name -> values (a table)
int QueryValues(lua_State* L) {
  const char* name = luaL_checkstring(L, FirstArgument(L));
  PageRun& run = RunOf(L);
  PushTexts(L, run, [&] { return run.context->Request()->QueryStringValues(name); });
  return 1;
}

// Server.SharedData(name): the view of a data module's data.
// stack: [Server,] name -> data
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

// stack: result -> result
int IncludeDone(lua_State*, int, lua_KContext) {
  return 1;
}

// Server.Include(name): runs a code module in this page, as if its text stood here, and gives
// what it returns. It runs as part of the page (the time limit may yield out of it), so no C++
// object of this frame lives across the call.
// stack: [Server,] name -> result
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

PageLocale* LocaleOf(lua_State* L) {
  return dynamic_cast<PageLocale*>(RunOf(L).context.get());
}

// Server.Locale: the tag of the locale the page answers in, nil when the host has none.
// Server.Locales: a new list of the host's tags, the default first; empty when it has none.
// Server.TimeZone: the page's time zone (page_os.cpp).
// stack: Server, key -> value
int ServerIndex(lua_State* L) {
  const PageLocale* locale = LocaleOf(L);
  const std::string_view key = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : "";
  if (key == "TimeZone") return PushTimeZone(L);
  const std::string_view tag = locale ? locale->LocaleTag() : std::string_view();
  if (key == "Locale" && !tag.empty()) {
    lua_pushlstring(L, tag.data(), tag.size());
  } else if (key == "Locales") {
    lua_newtable(L);
    const std::string_view list = locale ? locale->LocaleList() : std::string_view();
    lua_Integer count = 0;
    for (std::size_t start = 0; start < list.size();) {
      const std::size_t end = std::min(list.find(", ", start), list.size());
      lua_pushlstring(L, list.data() + start, end - start);
      lua_rawseti(L, -2, ++count);
      start = end + 2;
    }
  } else {
    lua_pushnil(L);
  }
  return 1;
}

// Server.Locale = "de-DE" answers the page in one of the host's locales; the controls created
// after it read that locale's dates. Other fields are the page's own.
// stack: Server, key, value ->
int ServerNewIndex(lua_State* L) {
  if (lua_type(L, 2) == LUA_TSTRING && std::string_view(lua_tostring(L, 2)) == "TimeZone") {
    return SetTimeZone(L);
  }
  if (lua_type(L, 2) != LUA_TSTRING || std::string_view(lua_tostring(L, 2)) != "Locale") {
    lua_rawset(L, 1);
    return 0;
  }
  std::size_t length = 0;
  const char* tag = luaL_checklstring(L, 3, &length);
  PageLocale* locale = LocaleOf(L);
  if (locale && locale->ChooseLocale(std::string_view(tag, length))) return 0;
  // The message is made of Lua strings only: raising the error skips C++ destructors.
  const std::string_view list = locale ? locale->LocaleList() : std::string_view();
  lua_pushlstring(L, list.data(), list.size());
  luaL_where(L, 1);
  if (lua_rawlen(L, -2) == 0) {
    lua_pushliteral(L, "Server.Locale: this host answers in one language (no --locale list)");
  } else {
    lua_pushliteral(L, "Server.Locale: \"");
    lua_pushlstring(L, tag, std::min<std::size_t>(length, 40));
    lua_pushliteral(L, "\" is none of this host's locales (");
    lua_pushvalue(L, -5);
    lua_pushliteral(L, ")");
    lua_concat(L, 5);
  }
  lua_concat(L, 2);
  return lua_error(L);
}

// stack: unchanged (the global name set)
void OpenPageObject(lua_State* L, const char* name, const luaL_Reg* functions) {
  lua_newtable(L);
  lua_pushvalue(L, -1);
  luaL_setfuncs(L, functions, 1);
  lua_setglobal(L, name);
}

// Response's Status and ContentType, read and set through its metatable, which the page cannot
// change or remove.
// stack: unchanged
void OpenResponseMembers(lua_State* L) {
  lua_getglobal(L, "Response");
  lua_createtable(L, 0, 3);
  lua_pushcfunction(L, ResponseIndex);
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, ResponseNewIndex);
  lua_setfield(L, -2, "__newindex");
  lua_pushliteral(L, "Response");
  lua_setfield(L, -2, "__metatable");
  lua_setmetatable(L, -2);
  lua_pop(L, 1);
}

}  // namespace

std::shared_ptr<hx::ScriptingContext> MakeMeteredContext(
    PageRun& run, std::shared_ptr<hx::ScriptingContext> inner) {
  return std::make_shared<MeteredContext>(run, std::move(inner));
}

// stack: unchanged (the globals Server, Response and Request set)
void OpenServerObjects(lua_State* L) {
  static const luaL_Reg server[] = {{"CreateObject", CreateObject}, {"HTMLEncode", HtmlEncode},
                                    {"URLEncode", UrlEncode},       {"SharedData", ReadSharedData},
                                    {"Include", Include},           {"LastError", LastError},
                                    {"PageState", PageStateObject}, {nullptr, nullptr}};
  static const luaL_Reg response[] = {{"Write", Write},       {"AddHeader", AddHeader},
                                      {"CacheFor", CacheFor}, {"End", End},
                                      {"Redirect", Redirect}, {nullptr, nullptr}};
  static const luaL_Reg request[] = {{"QueryString", QueryString},
                                     {"QueryValues", QueryValues},
                                     {"ServerVariables", ServerVariables},
                                     {nullptr, nullptr}};
  OpenPageObject(L, "Server", server);
  lua_getglobal(L, "Server");
  static const luaL_Reg serverFields[] = {
      {"__index", ServerIndex}, {"__newindex", ServerNewIndex}, {nullptr, nullptr}};
  lua_newtable(L);
  luaL_setfuncs(L, serverFields, 0);
  lua_pushliteral(L, "Server");
  lua_setfield(L, -2, "__metatable");
  lua_setmetatable(L, -2);
  lua_pop(L, 1);
  OpenFilesObject(L);
  OpenDatabaseObject(L);
  OpenPageObject(L, "Response", response);
  OpenFormMembers(L);  // before Response's metatable refuses new members
  OpenResponseMembers(L);
  OpenPageObject(L, "Request", request);
  OpenRequestMembers(L);
}

// stack: -> error (raised)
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

}  // namespace hx::scripting
