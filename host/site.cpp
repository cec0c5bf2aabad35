#include "site.h"

#include "hx/error.h"
#include "hx/text.h"
#include "request_target.h"
#include "static_files.h"

namespace hx::host {

Site::Site(const hx::Loader& loader, std::filesystem::path folder)
    : loader_(loader), folder_(std::move(folder)) {}

bool Site::HasPage(std::string_view path) const {
  for (const auto& page : pages_) {
    if (page.path == path) return true;
  }
  return false;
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
    return ErrorReply(400, "Bad Request",
                      "The request path holds a character that may not stand in a URL path.");
  }
  auto query = DecodeQuery(target.query);
  if (!query) {
    return ErrorReply(400, "Bad Request",
                      "The query string holds a malformed percent escape or text that is not "
                      "valid UTF-8.");
  }
  for (const auto& page : pages_) {
    if (page.path == target.path) return RunPage(page, target.path, std::move(*query));
  }
  if (auto file = ServeStaticFile(folder_, target.path)) return std::move(*file);
  return ErrorReply(404, "Not Found", "This site has no page or file at that address.");
}

HttpReply Site::RunPage(const PageEntry& entry, std::string_view path,
                        QueryParameters query) const {
  if (!Available(entry)) {
    std::string missing;
    for (const auto& needed : entry.needs) missing += (missing.empty() ? "" : ", ") + needed;
    return ErrorReply(503, "Not Built",
                      "This page needs " + HtmlEscape(missing) +
                          ", which no loaded control library of this build registers.");
  }
  auto context = std::make_shared<HostContext>(std::string(path), std::move(query));
  Page page(loader_, context);
  try {
    entry.run(page);
    page.End();
  } catch (const hx::AutomationError& error) {
    page.EndAfterFailure();
    // The markup written so far is dropped: the reader sees the error and nothing else.
    return ErrorReply(
        500, "Page Error",
        "Error " + std::to_string(error.Number()) + ": " + HtmlEscape(error.Description()));
  } catch (...) {
    page.EndAfterFailure();
    return ErrorReply(500, "Internal Server Error", "The page could not be produced.");
  }
  HttpReply reply;
  reply.body = context->Buffer().TakeBody();
  reply.headers.emplace_back("Cache-Control", "no-store");
  return reply;
}

}  // namespace hx::host
