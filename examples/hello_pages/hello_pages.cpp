// A page library of two pages that hxhost serves beside its Lua pages:
//
//   hxhost --pages ./libhello_pages.so
//
// /hello greets the reader by the name a form posted (kept in a cookie) above a calendar of the
// page state, whose links carry the page's own "style" setting; /hello/json answers the same
// greeting as JSON.

#include <string>
#include <string_view>

#include "hx/page.h"

namespace {

// A cookie holds a restricted set of bytes: the name keeps its ASCII letters, digits, "-" and ".",
// which need no escape in a cookie or in JSON.
std::string KeptName(std::string_view text) {
  std::string kept;
  for (const char c : text.substr(0, 40)) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (letter || (c >= '0' && c <= '9') || c == '-' || c == '.') kept += c;
  }
  return kept;
}

std::string Greeting(const hx::Page& page) {
  // A cookie comes from the browser: the name is checked again, not trusted.
  const std::string name = KeptName(page.Request().Cookie("name"));
  return name.empty() ? "Hello" : "Hello, " + name;
}

void Hello(hx::Page& page) {
  if (page.Request().Method() == "POST") {
    page.Response().SetCookie("name", KeptName(page.Request().Form("name")));
    page.Response().Redirect("/hello");
  }
  page.Write(
      "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Hello</title>"
      "</head><body><h1>");
  page.WriteText(Greeting(page));
  page.Write(
      "</h1><form method=\"post\" action=\"/hello\"><input type=\"hidden\" "
      "name=\"hx_token\" value=\"");
  page.WriteText(page.FormToken());
  page.Write("\"><label>Your name <input name=\"name\"></label> <button>Keep</button></form>");

  hx::Dispatch state = page.PageState();
  hx::Dispatch calendar = page.Create("HXMONT.ASPMonthView");
  calendar.Let("EncodeTexts", true);
  state.Call("Add", calendar);
  state.Call("Keep", "style");
  calendar.Call("Show");
  page.Write("</body></html>\n");
}

void Json(hx::Page& page) {
  page.Response().ContentType("application/json");
  page.Write("{\"greeting\":\"" + Greeting(page) + "\"}\n");
}

}  // namespace

HX_PAGE_LIBRARY(registry) {
  registry.Add("/hello", Hello);
  registry.Add("/hello/json", Json);
}
