#pragma once

// What an operator runs the host with: the health and metrics paths in front of the site, and
// the observer that feeds each answer to the access log and the metrics.

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "http_server.h"
#include "metrics.h"
#include "site.h"

namespace hx::host {

class AccessLog;

struct OperationsPaths {
  std::string metrics;  // empty: none
  std::string health;   // empty: none
};

class Operations : public ServerObserver {
 public:
  // The access log may be null (none).
  Operations(const Site& site, OperationsPaths paths, Metrics& metrics, AccessLog* accessLog);

  // The health and metrics paths, then the site.
  HttpReply Handle(const HttpRequest& request) const;
  // From here on the health path answers 503: a balancer stops sending new requests.
  void EnterLameDuck() { lameDuck_ = true; }

  // What the paths hide of the site, one line each, to report at start.
  std::vector<std::string> Shadowed(const std::filesystem::path& siteFolder) const;

  // The page label of an answer: the page's own name, "static" or "other".
  std::string_view Label(const AnswerRecord& answer) const;

  void Answered(const AnswerRecord& answer) noexcept override;
  void ConnectionOpened() noexcept override { metrics_.ConnectionOpened(); }
  void ConnectionClosed() noexcept override { metrics_.ConnectionClosed(); }
  void ClosedByLimit(ClosedBy limit) noexcept override { metrics_.ClosedByLimit(limit); }

 private:
  const Site& site_;
  const OperationsPaths paths_;
  Metrics& metrics_;
  AccessLog* const accessLog_;
  std::atomic<bool> lameDuck_ = false;
};

// What --metrics-path and --health-path accept: a path of the site's kind ("/" first, no query),
// else the reason it is refused.
std::string PathProblem(const std::string& path);

}  // namespace hx::host
