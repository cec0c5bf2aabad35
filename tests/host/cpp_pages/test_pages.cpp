// The page library of cpp_pages_test.sh: a form that posts with its token and keeps its note in
// a cookie, pages that fail in each way a C++ page can, and pages that end early, redirect, set
// a status and ask the page cache to keep them. Built twice: against this build's version and,
// with another hx/version.h first on the include path, against a version the host refuses.

#include <atomic>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "hx/error.h"
#include "hx/page.h"

namespace {

// The note travels in a cookie, percent-encoded so that any text is a valid cookie value.
void Form(hx::Page& page) {
  if (page.Request().Method() == "POST") {
    page.Response().SetCookie("note", hx::PercentEncodeComponent(page.Request().Form("note")),
                              {.maxAge = 3600, .path = "/cpp/"});
    page.Response().Redirect("/cpp/form");
  }
  page.Write("<!DOCTYPE html><title>Note</title><p>Your note: <b id=\"note\">");
  page.WriteText(page.Request().Cookie("note"));
  page.Write(
      "</b></p><form method=\"post\" action=\"/cpp/form\"><input type=\"hidden\" "
      "name=\"hx_token\" value=\"");
  page.WriteText(page.FormToken());
  page.Write("\"><input name=\"note\"><input type=\"submit\" value=\"Keep\"></form>");
}

// The query value and a header field, written for the reader.
void Echo(hx::Page& page) {
  page.Write("<p>q: ");
  page.WriteText(page.Query("q"));
  page.Write("</p><p>agent: ");
  page.WriteText(page.Request().Header("User-Agent"));
  page.Write("</p>");
}

// A tree of the query's own keys, so outside input reaches a control.
void Tree(hx::Page& page) {
  hx::Dispatch tree = page.Create("HXTREE.ASPTreeView");
  tree.Let("EncodeTexts", true);
  hx::Dispatch nodes = tree.Get("Nodes");
  nodes.Call("Add", hx::Omit, hx::Omit, "root", "Root");
  for (const auto& key : page.QueryValues("key")) nodes.Call("Add", "root", 4, key, key);
  tree.Call("Show");
}

void Status(hx::Page& page) {
  page.Response().Status(page.Query("s"));
  page.Write("status set");
}

void Ends(hx::Page& page) {
  page.Write("before");
  page.Response().End();
}

void Cached(hx::Page& page) {
  static std::atomic<int> runs{0};
  page.CacheFor(60);
  page.Write("run " + std::to_string(++runs));
}

// Holds its request thread, as native code that cannot be stopped would, for longer than the
// drain waits; the file the query names says it is in the page.
void Holds(hx::Page& page) {
  std::ofstream(page.Query("mark")) << "in the page\n";
  for (int i = 0; i < 300; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  page.Write("held");
}

}  // namespace

HX_PAGE_LIBRARY(registry) {
  registry.Add("/cpp/form", Form);
  registry.Add("/cpp/echo", Echo);
  registry.Add("/cpp/tree", Tree);
  registry.Add("/cpp/status", Status);
  registry.Add("/cpp/ends", Ends);
  registry.Add("/cpp/cached", Cached);
  registry.Add("/cpp/holds", Holds);
  registry.Add("/cpp/fails", [](hx::Page& page) {
    page.Write("partial");
    throw hx::AutomationError(hx::ErrorCode::NotFound, "<b>no such</b> thing");
  });
  registry.Add("/cpp/throws", [](hx::Page&) { throw std::runtime_error("internal detail"); });
  registry.Add("/native", [](hx::Page& page) { page.Write("native page"); });
}
