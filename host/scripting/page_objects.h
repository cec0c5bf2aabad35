#pragma once

// The page objects (page_objects.cpp): Server, Response and Request, and the page context as the
// controls get it, metered against the page's limits.

#include <memory>
#include <string_view>

#include "run_state.h"

namespace hx::scripting {

// The context the page's controls get: its Response counts every text against the page's memory
// and refuses writes past the deadline; its capture budget is TryReserve's.
std::shared_ptr<hx::ScriptingContext> MakeMeteredContext(
    PageRun& run, std::shared_ptr<hx::ScriptingContext> inner);

// The globals Server, Response and Request of the page (at page start, in protected mode).
// stack: -> (the page's globals filled)
void OpenServerObjects(lua_State* L);

// Response.SetCookie, Server.FormToken and Server.AcceptPostsWithoutToken (form_objects.cpp).
// stack: unchanged
void OpenFormMembers(lua_State* L);

// True for a server variable or header field name that shows a POST for what it is
// (REQUEST_METHOD, CONTENT_*, Content-*): what a page reads only once its POST is taken.
bool ShowsThePost(std::string_view name);

// The Request members beyond the query (request_object.cpp), added to the global Request.
// stack: unchanged
void OpenRequestMembers(lua_State* L);

}  // namespace hx::scripting
