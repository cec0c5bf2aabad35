// The page objects: Server, Response and Request as the script reaches them, and the page context
// the controls get, whose Response and capture budget count against the page's limits.

#include <algorithm>
#include <string>

#include "hx/escape.h"
#include "hx/page_state.h"
#include "page_limits.h"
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

// stack: [Request,] name -> text
int QueryString(lua_State* L) {
  const char* name = luaL_checkstring(L, FirstArgument(L));
  PageRun& run = RunOf(L);
  return PushText(L, TryWork(run, [&] { run.text = run.context->Request()->QueryString(name); }));
}

// stack: [Request,] name -> text
int ServerVariables(lua_State* L) {
  const char* name = luaL_checkstring(L, FirstArgument(L));
  PageRun& run = RunOf(L);
  return PushText(L,
                  TryWork(run, [&] { run.text = run.context->Request()->ServerVariables(name); }));
}

// stack: [Request,] name -> values (a table)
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

// stack: unchanged (the global name set)
void OpenPageObject(lua_State* L, const char* name, const luaL_Reg* functions) {
  lua_newtable(L);
  lua_pushvalue(L, -1);
  luaL_setfuncs(L, functions, 1);
  lua_setglobal(L, name);
}

}  // namespace

std::shared_ptr<hx::ScriptingContext> MakeMeteredContext(
    PageRun& run, std::shared_ptr<hx::ScriptingContext> inner) {
  return std::make_shared<MeteredContext>(run, std::move(inner));
}

// stack: unchanged (the globals Server, Response and Request set)
void OpenServerObjects(lua_State* L) {
  static const luaL_Reg server[] = {{"CreateObject", CreateObject},
                                    {"HTMLEncode", HtmlEncode},
                                    {"URLEncode", UrlEncode},
                                    {"SharedData", ReadSharedData},
                                    {"Include", Include},
                                    {"PageState", PageStateObject},
                                    {nullptr, nullptr}};
  static const luaL_Reg response[] = {{"Write", Write}, {nullptr, nullptr}};
  static const luaL_Reg request[] = {{"QueryString", QueryString},
                                     {"QueryValues", QueryValues},
                                     {"ServerVariables", ServerVariables},
                                     {nullptr, nullptr}};
  OpenPageObject(L, "Server", server);
  OpenPageObject(L, "Response", response);
  OpenPageObject(L, "Request", request);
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
