// The lines a page writes (print, Server.Log), as the host's error log takes them: each names
// the page's script and line and the request's id, so that the lines of one request can be found
// beside its access log line and its answer's X-Request-Id.

#include <chrono>
#include <iostream>

#include "host_context.h"

namespace hx::host {
namespace {

Severity SeverityOf(hx::scripting::PageLogLevel level) {
  using Level = hx::scripting::PageLogLevel;
  switch (level) {
    case Level::Debug:
      return Severity::Debug;
    case Level::Info:
      return Severity::Info;
    case Level::Warning:
      return Severity::Warning;
    case Level::Error:
      return Severity::Error;
  }
  return Severity::Info;
}

}  // namespace

void HostContext::LogLine(hx::scripting::PageLogLevel level, std::string_view where,
                          std::string_view text) noexcept {
  try {
    const std::string& id = request_->RequestId();
    std::string line = "page ";
    line += where;
    line += " request ";
    line += id.empty() ? std::string_view("-") : std::string_view(id);
    line += ": ";
    line += text;
    if (pageLines_) {
      (*pageLines_)(SeverityOf(level), line);
    } else {
      std::cerr << ErrorLog::Line(std::chrono::system_clock::now(), SeverityOf(level), line);
    }
  } catch (...) {
    // No memory for the line: it is dropped, the page goes on.
  }
}

}  // namespace hx::host
