/*
 * Puts the health and metrics paths in front of the site and passes each answer on to the metrics
 * and the access log. Handle compares the request's path with the two configured ones before it
 * gives the request to the site; Answered labels the finished answer through Label and counts it.
 * The constructor registers the labels, so their series show at 0 from the start.
 */
#include "operations.h"

#include <system_error>

#include "access_log.h"
#include "request_target.h"

namespace hx::host {

Operations::Operations(const Site& site, OperationsPaths paths, Metrics& metrics,
                       AccessLog* accessLog)
    : site_(site), paths_(std::move(paths)), metrics_(metrics), accessLog_(accessLog) {
  for (const auto& page : site_.Pages()) metrics_.AddPage(page.path);
  metrics_.AddPage("static");
  metrics_.AddPage("other");
}

HttpReply Operations::Handle(const HttpRequest& request) const {
  const std::string_view path = SplitTarget(request.target).path;
  // An empty setting turns the path off. The query is split off first, so a check may carry one.
  if (!paths_.health.empty() && path == paths_.health) {
    HttpReply reply;
    reply.contentType = "text/plain; charset=utf-8";
    reply.headers.emplace_back("Cache-Control", "no-store");
    if (lameDuck_) {
      reply.status = kServiceUnavailable;
      reply.body = "stopping\n";
    } else {
      reply.body = "ok\n";
    }
    return reply;
  }
  if (!paths_.metrics.empty() && path == paths_.metrics) {
    HttpReply reply;
    reply.contentType = "text/plain; version=0.0.4; charset=utf-8";
    reply.headers.emplace_back("Cache-Control", "no-store");
    reply.body = metrics_.Render(accessLog_ ? accessLog_->Dropped() : 0);
    return reply;
  }
  return site_.Handle(request);
}

std::vector<std::string> Operations::Shadowed(const std::filesystem::path& siteFolder) const {
  std::vector<std::string> lines;
  for (const auto& [option, path] :
       {std::pair{"--metrics-path", &paths_.metrics}, std::pair{"--health-path", &paths_.health}}) {
    if (path->empty()) continue;
    // This overload of exists reports a failed lookup as absent instead of throwing. Below,
    // substr(1) strips the leading slash, since joining a folder with an absolute path would yield
    // that path alone.
    std::error_code ignored;
    if (site_.HasPage(*path)) {
      lines.push_back(std::string(option) + " " + *path + " answers instead of the site's page");
    } else if (std::filesystem::exists(siteFolder / path->substr(1), ignored)) {
      lines.push_back(std::string(option) + " " + *path + " answers instead of the site's file " +
                      (siteFolder / path->substr(1)).string());
    }
  }
  return lines;
}

std::string_view Operations::Label(const AnswerRecord& answer) const {
  // The returned view may point into the answer's target, so use it while the answer lives.
  const std::string_view path = SplitTarget(answer.target).path;
  if (answer.fromPage) return path;  // without looking for the page again
  if (!answer.byLibrary && site_.HasPage(path)) return path;
  return answer.fromFile ? "static" : "other";
}

void Operations::Answered(const AnswerRecord& answer) noexcept {
  metrics_.Count(Label(answer), answer);
  if (accessLog_) accessLog_->Add(answer);
}

std::string PathProblem(const std::string& path) {
  // The reason is worded to follow "wants" in the option's error message. Testing for empty first
  // keeps path[0] valid.
  if (path.empty() || path[0] != '/') return "a path beginning with /";
  if (path.find('?') != std::string::npos || !IsValidPath(path)) {
    return "a path of URL path characters without a query";
  }
  return {};
}

}  // namespace hx::host
