#include "error_log.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <limits>

#include "hx/escape.h"

namespace hx::host {
namespace {

constexpr auto kWindow = std::chrono::seconds(1);

const char* Name(Severity severity) {
  switch (severity) {
    case Severity::Debug:
      return "debug";
    case Severity::Info:
      return "info";
    case Severity::Warning:
      return "warning";
    case Severity::Error:
      return "error";
  }
  return "error";
}

// A message may carry bytes of a request (libmicrohttpd names the path it failed on): control
// bytes are written as \xHH, so no message can end its line and start a forged one.
void AppendEscaped(std::string& line, std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '\\') {
      detail::AppendHexEscape(line, "\\x", byte);
    } else {
      line += c;
    }
  }
}

void WriteAll(int descriptor, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(descriptor, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere else to say it
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

std::string EscapeLogText(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  AppendEscaped(escaped, text);
  return escaped;
}

ErrorLog::ErrorLog(int descriptor) : descriptor_(descriptor) {
  thread_ = std::thread([this] { Run(); });
}

ErrorLog::~ErrorLog() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
  const std::lock_guard lock(mutex_);
  WriteHeld(Clock::now(), true);
}

std::string ErrorLog::Line(std::chrono::system_clock::time_point when, Severity severity,
                           std::string_view text) {
  const auto since = when.time_since_epoch();
  const std::time_t seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since).count() % 1000;
  std::tm local{};
  ::localtime_r(&seconds, &local);
  char stamp[64];
  const std::size_t length = std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
  char zone[16];
  std::strftime(zone, sizeof zone, "%z", &local);
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, ".%03d", static_cast<int>(millis));
  std::string line(stamp, length);
  line += fraction;
  line += zone;
  line += " hxhost ";
  line += Name(severity);
  line += ": ";
  // A trailing line end (libmicrohttpd's formats have one) is the line's own.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  AppendEscaped(line, text);
  line += '\n';
  return line;
}

void ErrorLog::Emit(Severity severity, std::string_view text) noexcept {
  try {
    WriteAll(descriptor_, Line(std::chrono::system_clock::now(), severity, text));
  } catch (...) {
    // Out of memory for one message: nothing better to do than drop it.
  }
}

void ErrorLog::Report(Severity severity, std::string_view kind, std::string_view text,
                      std::uint32_t perSecond) noexcept {
  const auto now = Clock::now();
  const std::lock_guard lock(mutex_);
  try {
    auto found = kinds_.find(kind);
    if (found == kinds_.end()) found = kinds_.emplace(std::string(kind), Kind{}).first;
    Kind& entry = found->second;
    if (entry.held == 0 &&
        (entry.lastWritten == Clock::time_point() || now - entry.lastWritten >= kWindow)) {
      entry.lastWritten = now;
      entry.written = 0;
    }
    if (entry.held == 0 && entry.written < perSecond) {
      entry.severity = severity;
      entry.written += 1;
      Emit(severity, text);
    } else {
      entry.held += 1;
    }
  } catch (...) {
    Emit(severity, text);  // no room to count it: written as it is
  }
}

void ErrorLog::ReportFormatted(Severity severity, const char* format, va_list arguments) noexcept {
  char text[1024];
  std::vsnprintf(text, sizeof text, format, arguments);
  Report(severity, format, text);
}

void ErrorLog::Flush() noexcept {
  const std::lock_guard lock(mutex_);
  WriteHeld(Clock::now(), true);
}

void ErrorLog::WriteHeld(Clock::time_point now, bool all) noexcept {
  for (auto entry = kinds_.begin(); entry != kinds_.end();) {
    Kind& kind = entry->second;
    if (kind.held != 0 && (all || now - kind.lastWritten >= kWindow)) {
      try {
        Emit(kind.severity,
             "... and " + std::to_string(kind.held) + " more like it: " + entry->first);
      } catch (...) {
        // no memory for the summary line; the count is lost, not the process
      }
      // The summary starts a second of its own, in which the kind waits its next summary.
      kind.held = 0;
      kind.written = std::numeric_limits<std::uint32_t>::max();
      kind.lastWritten = now;
    }
    // A kind quiet for a minute is forgotten, so the table stays small.
    if (kind.held == 0 && now - kind.lastWritten >= std::chrono::minutes(1)) {
      entry = kinds_.erase(entry);
    } else {
      ++entry;
    }
  }
}

void ErrorLog::Run() {
  std::unique_lock lock(mutex_);
  while (!wake_.wait_for(lock, std::chrono::milliseconds(250), [this] { return stopping_; })) {
    WriteHeld(Clock::now(), false);
  }
}

}  // namespace hx::host
