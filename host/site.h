#pragma once

// The site: maps a request onto a page or a static file and answers everything else with a
// clear error page. A page is a Lua script of the site folder (/name runs name.lua, / runs
// index.lua) or a C++ function added to the site. Each page runs against its own page context;
// its markup is buffered, so a page that fails is answered with a 500 page instead of half its
// markup. The site's own _404.lua and _500.lua, when present, make those two answers.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data_folder.h"
#include "databases.h"
#include "form_token.h"
#include "host_context.h"
#include "host_locales.h"
#include "http_server.h"
#include "hx/loader.h"
#include "page.h"
#include "page_cache.h"
#include "page_script.h"
#include "post_check.h"
#include "static_files.h"

namespace hx::host {

using PageFunction = std::function<void(Page&)>;

struct PageEntry {
  std::string path;   // as a client sends it, for example "/treeview"
  std::string title;  // for the index
  // Programmatic identifiers the page creates; without them it answers "not built" (503).
  std::vector<std::string> needs;
  PageFunction run;
};

struct SiteOptions {
  hx::scripting::ScriptLimits scriptLimits;
  // Shows a failed script's page name, line and message on its 500 page, not only in the log.
  bool showErrors = false;
  // Receives one line per failed script page; empty: standard error, as the error log writes it.
  std::function<void(const std::string&)> log;
  // Receives the lines pages write (print, Server.Log); empty: standard error, the same way.
  PageLineWriter pageLines = {};
  // The key of the form tokens and the Secure setting of the cookies the host sets.
  FormSecurity forms{};
  // The locales pages answer in (--locale); with several, each request gets the best match of
  // its Accept-Language, and page answers carry Vary: Accept-Language.
  HostLocales locales = {};
  // The folder pages read through Server.Files (--data), opened at start-up; none: no
  // Server.Files.
  std::shared_ptr<const DataFolder> dataFolder = {};
  // The databases pages reach through Server.Database (--database), opened at start-up; the
  // site's _sql.lua declares their statements. None: no databases.
  std::shared_ptr<hx::database::Databases> databases = {};
  // Static files' Cache-Control (--static-max-age): 0 is "no-cache", more "max-age=SECONDS".
  unsigned staticMaxAgeSeconds = 0;
  // The bytes of page answers kept for Response.CacheFor (--page-cache-bytes); 0 keeps none.
  std::size_t pageCacheBytes = std::size_t{16} << 20;
};

class Site {
 public:
  Site(const hx::Loader& loader, std::filesystem::path folder, SiteOptions options = {});

  void Add(PageEntry page) { pages_.push_back(std::move(page)); }
  const std::vector<PageEntry>& Pages() const { return pages_; }
  // True when a page answers at this path (as a client sends it), whatever it needs.
  bool HasPage(std::string_view path) const;
  // True when every control the page needs is registered by a loaded library.
  bool Available(const PageEntry& page) const;
  const hx::Loader& Loader() const { return loader_; }

  HttpReply Handle(const HttpRequest& request) const;

 private:
  using PageRunner = std::function<HttpReply(const std::shared_ptr<HostContext>&)>;

  // The locale a request's Accept-Language asks for, among the host's.
  std::size_t LocaleOf(const HttpRequest& request) const;
  // The page context of a request: its facts, in the locale its Accept-Language asks for.
  std::shared_ptr<HostContext> NewContext(const HttpRequest& request, std::string_view path,
                                          QueryParameters query) const;
  // The page's answer: from the page cache when it keeps one for the request, else made by
  // `run`, and kept when the page asked and its answer allows.
  HttpReply ServePage(const HttpRequest& request, const Target& target, QueryParameters query,
                      const PageRunner& run) const;
  // Keeps the answer when nothing the page read or set stands in the way; else says why, once
  // per page.
  void KeepAnswer(const std::string& key, const HostContext& context, HttpReply& reply) const;
  // A page's answer, with the locale it was made in.
  HttpReply FromPage(HttpReply reply, const HostContext& context) const;
  HttpReply RunPage(const PageEntry& page, const HttpRequest& request,
                    const std::shared_ptr<HostContext>& context) const;
  HttpReply RunScriptPage(const hx::scripting::CompiledScript& script, const HttpRequest& request,
                          const std::shared_ptr<HostContext>& context) const;
  // The answer to a path with no page or file: the site's _404.lua, else the host's page.
  HttpReply NotFound(const HttpRequest& request, std::string_view path,
                     QueryParameters query) const;
  // The answer to a page that failed: the site's _500.lua, else the host's page with `message`
  // (markup). `errorText` is what the log says, which _500.lua sees with showErrors only.
  HttpReply PageFailed(const HttpRequest& request, std::string_view path, std::string message,
                       const std::string& errorText) const;
  // Runs the site's error page `fileName` for the request, answering with `status`; nothing
  // when the site has none or it failed (which is logged: the host's own page answers then).
  std::optional<HttpReply> RunErrorPage(std::string_view fileName, unsigned status,
                                        const HttpRequest& request, std::string_view path,
                                        QueryParameters query, std::string errorText) const;
  void Log(const std::string& line) const;
  // The host's answer to a POST it refused.
  static HttpReply RefusePost(PostCheck check);

  const hx::Loader& loader_;
  std::filesystem::path folder_;
  SiteOptions options_;
  std::vector<PageEntry> pages_;
  mutable StaticFileCache files_;
  mutable hx::scripting::ScriptCache scripts_;
  mutable hx::scripting::SharedDataCache data_;
  mutable PageCache answers_;
};

}  // namespace hx::host
