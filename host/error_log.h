#pragma once

// The host's error log: one line per message on standard error, with a time stamp and a level,
// bytes that could break the line escaped. A message repeated within a second (the same format
// from libmicrohttpd, the same text from the host) is counted instead of written, and the count
// is written once the second is over ("... and 4210 more like it: ..."), so a flood of bad
// requests cannot flood the log.

#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace hx::host {

enum class Severity { Debug, Info, Warning, Error };

// A message as the log writes it: control bytes, DEL and the backslash as \xHH, so that no text
// can end its line and start a forged one. For every place that shows a message (an error
// answer) as well as the log.
std::string EscapeLogText(std::string_view text);

class ErrorLog {
 public:
  using Clock = std::chrono::steady_clock;

  // Writes to the descriptor (standard error by default); it stays the caller's.
  explicit ErrorLog(int descriptor = 2);
  ErrorLog(const ErrorLog&) = delete;
  ErrorLog& operator=(const ErrorLog&) = delete;
  // Writes the counts still pending.
  ~ErrorLog();

  void Write(Severity severity, std::string_view text) noexcept { Report(severity, text, text); }
  // `kind` identifies the message for the rate limit: its format, or the text itself. Up to
  // `perSecond` messages of one kind are written a second (the lines pages write share one
  // kind); the rest are counted.
  void Report(Severity severity, std::string_view kind, std::string_view text,
              std::uint32_t perSecond = 1) noexcept;
  // libmicrohttpd's messages, a printf format and its arguments; the format is the kind.
  void ReportFormatted(Severity severity, const char* format, va_list arguments) noexcept;
  // Writes the counts still pending now (for a process that ends without its destructors).
  void Flush() noexcept;

  // The line as written: "2025-03-04T10:11:12.345+0100 hxhost error: text".
  static std::string Line(std::chrono::system_clock::time_point when, Severity severity,
                          std::string_view text);

 private:
  struct Kind {
    Severity severity = Severity::Info;
    Clock::time_point lastWritten;  // the start of the second its messages are counted in
    std::uint32_t written = 0;      // in that second
    std::uint64_t held = 0;         // repeats since then, not written
  };

  void Emit(Severity severity, std::string_view text) noexcept;
  void WriteHeld(Clock::time_point now, bool all) noexcept;
  void Run();

  const int descriptor_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::map<std::string, Kind, std::less<>> kinds_;
  std::thread thread_;
};

}  // namespace hx::host
