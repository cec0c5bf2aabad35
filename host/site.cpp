#include "site.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <optional>

#include "error_log.h"
#include "hx/error.h"
#include "hx/escape.h"
#include "hx/text.h"
#include "metrics.h"
#include "post_check.h"
#include "request_target.h"
#include "static_files.h"

namespace hx::host {

namespace {

// The script a path names: "/" is index.lua, "/name" is name.lua for a name of letters, digits,
// "-" and "_" (checked on the path as sent, so no escape or dot segment reaches the file system).
// A name that starts with "_" is a data module's, never a page.
std::optional<std::string> ScriptFileName(std::string_view path) {
  if (path == "/") return "index.lua";
  if (path.size() < 2 || path.size() > 65 || path.front() != '/' || path[1] == '_') {
    return std::nullopt;
  }
  for (const char c : path.substr(1)) {
    const bool nameCharacter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                               (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!nameCharacter) return std::nullopt;
  }
  return std::string(path.substr(1)) + ".lua";
}

// A failure's text for the error answer: its control bytes as the log writes them (a name a page
// gave may hold any byte, a NUL too), then encoded for the markup.
std::string AnswerText(std::string_view text) {
  return HtmlEscape(EscapeLogText(text));
}

}  // namespace

Site::Site(const hx::Loader& loader, std::filesystem::path folder, SiteOptions options)
    : loader_(loader),
      folder_(std::move(folder)),
      options_(std::move(options)),
      files_(folder_, StaticOptions{.maxAgeSeconds = options_.staticMaxAgeSeconds}),
      data_(folder_, loader_, options_.scriptLimits),
      answers_(options_.pageCacheBytes) {
  // The statements are read now, without any request, so that their problems show at start.
  if (options_.databases) {
    for (const auto& problem : hx::scripting::DeclareStatements(data_, *options_.databases)) {
      if (options_.log) {
        options_.log(problem);
      } else {
        std::cerr << problem << '\n';
      }
    }
  }
}

bool Site::HasPage(std::string_view path) const {
  for (const auto& page : pages_) {
    if (page.path == path) return true;
  }
  // A page script of the folder: a regular file, as Handle runs it (a link is not a page).
  const auto name = ScriptFileName(path);
  std::error_code error;
  return name && std::filesystem::symlink_status(folder_ / *name, error).type() ==
                     std::filesystem::file_type::regular;
}

bool Site::Available(const PageEntry& page) const {
  for (const auto& needed : page.needs) {
    bool found = false;
    for (const auto& entry : loader_.Classes()) {
      found = found || EqualsIgnoringCase(entry.programmaticId, needed);
    }
    if (!found) return false;
  }
  return true;
}

HttpReply Site::Handle(const HttpRequest& request) const {
  const Target target = SplitTarget(request.target);
  if (!IsValidPath(target.path)) {
    return ErrorReply(kBadRequest,
                      "The request path holds a character that may not stand in a URL path.");
  }
  auto query = DecodeQuery(target.query);
  if (!query) {
    return ErrorReply(kBadRequest,
                      "The query string holds a malformed percent escape or text that is not "
                      "valid UTF-8.");
  }
  for (const auto& page : pages_) {
    if (page.path == target.path) {
      return ServePage(request, target, std::move(*query),
                       [&](const auto& context) { return RunPage(page, request, context); });
    }
  }
  if (const auto name = ScriptFileName(target.path)) {
    if (const auto script = scripts_.Get(folder_ / *name)) {
      return ServePage(request, target, std::move(*query), [&](const auto& context) {
        return RunScriptPage(*script, request, context);
      });
    }
  }
  // Only pages take a form.
  if (request.method == "POST") {
    HttpReply reply = ErrorReply(kMethodNotAllowed, "Only a page takes a POST.");
    reply.headers.emplace_back("Allow", "GET, HEAD");
    return reply;
  }
  if (auto file = files_.Serve(request, target.path)) return std::move(*file);
  return NotFound(request, target.path, std::move(*query));
}

std::size_t Site::LocaleOf(const HttpRequest& request) const {
  const HostLocales& locales = options_.locales;
  return locales.PerRequest() ? MatchAcceptLanguage(request.acceptLanguage, locales.tags) : 0;
}

HttpReply Site::ServePage(const HttpRequest& request, const Target& target, QueryParameters query,
                          const PageRunner& run) const {
  const bool cacheable = answers_.On() && (request.method == "GET" || request.method == "HEAD");
  std::string key;
  if (cacheable) {
    // The language is the request's, not one the page chose: that choice is the page's own.
    std::string_view language;
    if (options_.locales.PerRequest()) language = options_.locales.tags[LocaleOf(request)];
    key = PageCache::Key(target.path, target.query, language);
    if (auto kept = answers_.Find(key, PageCache::Clock::now())) {
      PageCacheCounts().hits.fetch_add(1, std::memory_order_relaxed);
      return std::move(*kept);
    }
    PageCacheCounts().misses.fetch_add(1, std::memory_order_relaxed);
  }
  const auto context = NewContext(request, target.path, std::move(query));
  HttpReply reply = FromPage(run(context), *context);
  if (cacheable && context->CacheSeconds() > 0) KeepAnswer(key, *context, reply);
  return reply;
}

void Site::KeepAnswer(const std::string& key, const HostContext& context, HttpReply& reply) const {
  std::string refusal = PageInputReason(context.Reads());
  const bool setsCookie = std::any_of(
      reply.headers.begin(), reply.headers.end(),
      [](const auto& header) { return EqualsIgnoringCase(header.first, "Set-Cookie"); });
  if (refusal.empty() && reply.status != kOk) {
    refusal = "it answered " + std::to_string(reply.status);
  }
  if (refusal.empty() && setsCookie) refusal = "it set a cookie";
  if (!refusal.empty()) {
    const std::string& path = context.Incoming().Url();
    if (answers_.FirstRefusal(path)) {
      Log(path + ": Response.CacheFor: not cached, as " + refusal);
    }
    return;
  }
  const bool hostCaching = !context.Buffer().OwnCaching();
  const std::string maxAge = "max-age=" + std::to_string(context.CacheSeconds());
  for (auto& [name, value] : reply.headers) {
    if (hostCaching && EqualsIgnoringCase(name, "Cache-Control")) value = maxAge;
  }
  answers_.Store(key, reply, hostCaching,
                 PageCache::Clock::now() + std::chrono::seconds(context.CacheSeconds()));
}

std::shared_ptr<HostContext> Site::NewContext(const HttpRequest& request, std::string_view path,
                                              QueryParameters query) const {
  const HostLocales& locales = options_.locales;
  const std::size_t locale = LocaleOf(request);
  auto context = std::make_shared<HostContext>(std::string(path), std::move(query),
                                               FactsOf(request), &locales, locale, &options_.forms);
  if (options_.pageLines) context->SetPageLines(&options_.pageLines);
  return context;
}

HttpReply Site::RefusePost(PostCheck check) {
  return ErrorReply(kForbidden, "Form Refused", HtmlEscape(PostRefusalText(check)));
}

HttpReply Site::FromPage(HttpReply reply, const HostContext& context) const {
  reply.fromPage = true;
  if (options_.locales.PerRequest()) {
    reply.locale = context.LocaleTag();
    reply.headers.emplace_back("Vary", "Accept-Language");
  }
  return reply;
}

HttpReply Site::NotFound(const HttpRequest& request, std::string_view path,
                         QueryParameters query) const {
  // Not marked as a page's answer: the metrics would name every path asked for.
  if (auto reply = RunErrorPage("_404.lua", kNotFound, request, path, std::move(query), {})) {
    return std::move(*reply);
  }
  return ErrorReply(kNotFound, "This site has no page or file at that address.");
}

HttpReply Site::PageFailed(const HttpRequest& request, std::string_view path, std::string message,
                           const std::string& errorText) const {
  if (auto reply = RunErrorPage("_500.lua", kInternalServerError, request, path, {}, errorText)) {
    return std::move(*reply);
  }
  if (options_.showErrors) message += "</p><pre>" + AnswerText(errorText) + "</pre><p>";
  return ErrorReply(kInternalServerError, "Page Error", message);
}

std::optional<HttpReply> Site::RunErrorPage(std::string_view fileName, unsigned status,
                                            const HttpRequest& request, std::string_view path,
                                            QueryParameters query, std::string errorText) const {
  const auto script = scripts_.Get(folder_ / fileName);
  if (!script) return std::nullopt;
  auto context = NewContext(request, path, std::move(query));
  if (options_.showErrors) context->SetErrorText(std::move(errorText));
  const auto outcome =
      hx::scripting::RunScript(*script, loader_, context, options_.scriptLimits, &data_,
                               options_.dataFolder.get(), options_.databases.get());
  if (outcome.status != hx::scripting::ScriptOutcome::Status::Done) {
    // Not run again for its own failure: the host's page answers.
    Log(std::string(path) + ": " + outcome.message);
    return std::nullopt;
  }
  HttpReply reply = context->Buffer().TakeReply(request.method);
  reply.status = status;  // the answer stays what it is, whatever the page set
  return reply;
}

void Site::Log(const std::string& line) const {
  if (options_.log) {
    options_.log(line);
  } else {
    std::cerr << ErrorLog::Line(std::chrono::system_clock::now(), Severity::Error, line);
  }
}

HttpReply Site::RunPage(const PageEntry& entry, const HttpRequest& request,
                        const std::shared_ptr<HostContext>& context) const {
  const std::string& path = context->Incoming().Url();
  if (!Available(entry)) {
    std::string missing;
    for (const auto& needed : entry.needs) missing += (missing.empty() ? "" : ", ") + needed;
    return ErrorReply(kServiceUnavailable, "Not Built",
                      "This page needs " + HtmlEscape(missing) +
                          ", which no loaded control library of this build registers.");
  }
  // A C++ page cannot take a POST without its token: refused before it runs.
  if (const PostCheck check =
          CheckPost(request, path, options_.forms, std::chrono::system_clock::now());
      check != PostCheck::Taken) {
    return RefusePost(check);
  }
  Page page(loader_, context);
  try {
    entry.run(page);
    page.End();
  } catch (const hx::AutomationError& error) {
    page.EndAfterFailure();
    const std::string text =
        "Error " + std::to_string(error.Number()) + ": " + std::string(error.Description());
    if (auto reply = RunErrorPage("_500.lua", kInternalServerError, request, path, {},
                                  std::string(path) + ": " + text)) {
      return std::move(*reply);
    }
    // The markup written so far is dropped: the reader sees the error and nothing else.
    return ErrorReply(kInternalServerError, "Page Error", AnswerText(text));
  } catch (...) {
    page.EndAfterFailure();
    if (auto reply = RunErrorPage("_500.lua", kInternalServerError, request, path, {}, {})) {
      return std::move(*reply);
    }
    return ErrorReply(kInternalServerError, "The page could not be produced.");
  }
  return context->Buffer().TakeReply(request.method);
}

HttpReply Site::RunScriptPage(const hx::scripting::CompiledScript& script,
                              const HttpRequest& request,
                              const std::shared_ptr<HostContext>& context) const {
  using Status = hx::scripting::ScriptOutcome::Status;
  const std::string& path = context->Incoming().Url();
  // The page runs, since only it can take posts without a token; until it does, whatever would
  // show it the POST ends it, and its answer is the refusal.
  context->SetPostCheck(CheckPost(request, path, options_.forms, std::chrono::system_clock::now()));
  const auto outcome =
      hx::scripting::RunScript(script, loader_, context, options_.scriptLimits, &data_,
                               options_.dataFolder.get(), options_.databases.get());
  if (context->PostRefused()) return RefusePost(context->PostCheckResult());
  if (outcome.status == Status::Done) return context->Buffer().TakeReply(request.method);
  if (outcome.status == Status::TimedOut) ++ScriptStops().timeouts;
  if (outcome.status == Status::OutOfMemory) ++ScriptStops().memoryCap;
  const std::string line = std::string(path) + ": " + outcome.message;
  Log(line);
  // The markup written so far is dropped: the reader sees the error and nothing else. A Lua
  // message may name the site's internals, so it shows only when asked for.
  std::string message;
  if (outcome.automation) {
    message = "Error " + std::to_string(outcome.number) + ": " + AnswerText(outcome.description);
  } else if (outcome.status == Status::Failed) {
    message = "The page script failed.";
  } else {
    message = AnswerText(outcome.description);
  }
  return PageFailed(request, path, std::move(message), line);
}

}  // namespace hx::host
