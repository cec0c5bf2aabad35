#pragma once

// An optional part of a page context, for a host that keeps a log: where the lines a page writes
// with print and Server.Log go. A context without it drops them. The runtime caps how many lines
// one page writes and how long each is; the host adds what ties a line to its request.

#include <string_view>

namespace hx::scripting {

// Server.Log's levels, by the names a page gives them; print writes at Info.
enum class PageLogLevel { Debug, Info, Warning, Error };

class PageLog {
 public:
  virtual ~PageLog() = default;
  // One line of the page's: `where` is the script and line that wrote it ("index.lua:12"),
  // `text` what it wrote, any bytes (the host escapes what would break its log's line).
  virtual void LogLine(PageLogLevel level, std::string_view where,
                       std::string_view text) noexcept = 0;
};

}  // namespace hx::scripting
