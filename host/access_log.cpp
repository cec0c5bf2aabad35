/*
 * Formats answered requests as access log lines in nginx's combined style with a few fields added,
 * and writes them to a file or standard output from a background thread. Request threads format a
 * line on their own, then take the mutex just long enough to append it to a bounded buffer; a line
 * that doesn't fit is counted as dropped, so logging never waits for the disk. The writer thread
 * swaps that buffer for an empty one and writes with the mutex released. Reopening, flushing and
 * stopping are flags set under the mutex, which the writer picks up on its next pass.
 */
#include "access_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "error_log.h"
#include "hx/escape.h"

namespace hx::host {
namespace {

// nginx's escaping, appended in place.
void AppendEscaped(std::string& line, std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Escaping quotes, backslashes and control bytes keeps a field inside its quotes and a record
    // on one line, whatever a client sent: a quote becomes \x22, a line feed cannot start a forged
    // record.
    if (byte < 0x20 || byte >= 0x7F || c == '"' || c == '\\') {
      detail::AppendHexEscape(line, "\\x", byte);
    } else {
      line += c;
    }
  }
}

// The field as nginx writes it: "-" when absent.
void AppendField(std::string& line, std::string_view text) {
  if (text.empty()) {
    line += '-';
  } else {
    AppendEscaped(line, text);
  }
}

template <typename Number>
void AppendNumber(std::string& line, Number number) {
  // The longest 64-bit integer takes 20 characters with its sign, so 24 always suffice; to_chars
  // writes no terminator, hence the append by pointers.
  char text[24];
  const auto end = std::to_chars(text, text + sizeof text, number).ptr;
  line.append(text, end);
}

// nginx's $time_local: [10/Oct/2024:13:55:36 +0200], month names in English whatever the locale.
// Each thread keeps the text of the last second it wrote, so that the time zone's conversion
// (which takes a lock every thread shares) runs once a second, not once a line.
void AppendTime(std::string& line, std::chrono::system_clock::time_point when) {
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  thread_local std::time_t cachedSecond = -1;
  thread_local char cached[96];
  thread_local int cachedLength = 0;
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  // The length test forces formatting on a thread's first call and after a failed snprintf, even
  // if the second happens to match.
  if (seconds != cachedSecond || cachedLength <= 0) {
    std::tm local{};
    ::localtime_r(&seconds, &local);
    // Minutes east of UTC. The sign is printed apart and the parts taken from the absolute value:
    // 19800 s gives 330, printed +0530; -12600 s gives -210, printed -0330.
    const long offset = local.tm_gmtoff / 60;
    cachedLength =
        std::snprintf(cached, sizeof cached, "[%02d/%s/%04d:%02d:%02d:%02d %c%02ld%02ld]",
                      local.tm_mday, kMonths[local.tm_mon], local.tm_year + 1900, local.tm_hour,
                      local.tm_min, local.tm_sec, offset < 0 ? '-' : '+',
                      (offset < 0 ? -offset : offset) / 60, (offset < 0 ? -offset : offset) % 60);
    cachedSecond = seconds;
  }
  if (cachedLength > 0) line.append(cached, static_cast<std::size_t>(cachedLength));
}

void AppendCombinedLine(std::string& line, const AnswerRecord& answer, bool withLocale) {
  AppendField(line, answer.remoteAddress);
  line += " - - ";
  AppendTime(line, answer.finished);
  line += " \"";
  // "method target version", the parts present joined by blanks (which need no escape).
  bool any = false;
  for (const std::string_view part : {answer.method, answer.target, answer.version}) {
    if (part.empty()) continue;
    if (any) line += ' ';
    AppendEscaped(line, part);
    any = true;
  }
  if (!any) line += '-';
  line += "\" ";
  AppendNumber(line, answer.status);
  line += ' ';
  AppendNumber(line, answer.bodyBytes);
  line += " \"";
  AppendField(line, answer.referrer);
  line += "\" \"";
  AppendField(line, answer.userAgent);
  line += "\" ";
  AppendNumber(line, answer.duration.count());
  if (withLocale) {
    line += " \"";
    AppendField(line, answer.locale);
    line += '"';
  }
  line += " \"";
  AppendField(line, answer.requestId);
  line += "\"\n";
}

}  // namespace

std::string EscapeLogField(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  AppendEscaped(escaped, text);
  return escaped;
}

std::string CombinedLine(const AnswerRecord& answer, bool withLocale) {
  std::string line;
  AppendCombinedLine(line, answer, withLocale);
  return line;
}

AccessLog::AccessLog(std::string path, ErrorLog& errors, std::size_t bufferBytes)
    : path_(std::move(path)), errors_(errors), capacity_(bufferBytes) {
  // Reserved up front, like the writer's own buffer that it is swapped with, so appending under
  // the lock need not allocate.
  pending_.reserve(capacity_);
  thread_ = std::thread([this] { Run(); });
}

// Joining waits until the writer has emptied the buffer, so the descriptor is closed after its
// last use. Descriptors 0 to 2, such as standard output for "-", stay open.
AccessLog::~AccessLog() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
  if (descriptor_ > 2) ::close(descriptor_);
}

int AccessLog::OpenFile() const {
  if (path_ == "-") return 1;
  return ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0640);
}

void AccessLog::Open() {
  const int descriptor = OpenFile();
  if (descriptor < 0) {
    const std::string reason = std::strerror(errno);
    throw std::runtime_error("cannot open the access log " + path_ + ": " + reason);
  }
  const std::lock_guard lock(mutex_);
  descriptor_ = descriptor;
}

// Just asks the writer to reopen, since it is the thread using the descriptor; several requests
// before its next pass become one.
void AccessLog::Reopen() {
  if (path_ == "-") return;
  {
    const std::lock_guard lock(mutex_);
    reopen_ = true;
  }
  wake_.notify_one();
}

void AccessLog::Add(const AnswerRecord& answer) noexcept {
  try {
    // Formatted into the thread's own buffer, so a line costs no allocation.
    thread_local std::string line;
    line.clear();
    AppendCombinedLine(line, answer, withLocale_);
    {
      const std::lock_guard lock(mutex_);
      // With a capacity of 1000 and 900 bytes pending, a line of 150 is dropped whole, never cut.
      // Dropped lines stay out of added_, so Flush doesn't wait for them.
      if (pending_.size() + line.size() <= capacity_) {
        pending_ += line;
        ++added_;
        // Half full: written now rather than at the next second.
        if (pending_.size() < capacity_ / 2) return;
      } else {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return;
      }
    }
    wake_.notify_one();
  } catch (...) {
    dropped_.fetch_add(1, std::memory_order_relaxed);  // no memory for the line
  }
}

// Waits until the lines accepted so far have been through WriteOut, which includes lines lost to a
// write error.
void AccessLog::Flush() {
  std::unique_lock lock(mutex_);
  const std::uint64_t target = added_;
  flush_ = true;
  wake_.notify_one();
  written_.wait(lock, [&] { return flushed_ >= target; });
}

void AccessLog::WriteOut(std::string& lines) {
  std::string_view data = lines;
  while (!data.empty() && descriptor_ >= 0) {
    const ssize_t n = ::write(descriptor_, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    // The rest of the batch is given up, and failing_ limits the report to one per run of
    // failures.
    if (n <= 0) {
      if (!failing_) {
        const std::string reason = std::strerror(n < 0 ? errno : ENOSPC);
        errors_.Write(Severity::Error, "cannot write the access log " + path_ + ": " + reason +
                                           "; lines are lost until a write succeeds");
      }
      failing_ = true;
      break;
    }
    failing_ = false;
    // A short write is normal: if 300 of 1000 bytes went out, the loop goes on with the other 700.
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  lines.clear();
}

void AccessLog::Run() {
  std::string writing;
  writing.reserve(capacity_);
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait_for(lock, std::chrono::seconds(1), [this] {
      return stopping_ || reopen_ || flush_ || pending_.size() >= capacity_ / 2;
    });
    flush_ = false;
    const bool reopen = std::exchange(reopen_, false);
    const bool stopping = stopping_;
    writing.swap(pending_);
    // Read under the same lock as the swap, so it counts exactly the lines taken up to this batch.
    const std::uint64_t taken = added_;
    lock.unlock();
    WriteOut(writing);
    // The batch has already gone to the old file. The new one is opened before the old is closed,
    // so a failure leaves a working descriptor.
    if (reopen) {
      const int descriptor = OpenFile();
      if (descriptor < 0) {
        const std::string reason = std::strerror(errno);
        errors_.Write(Severity::Error, "cannot reopen the access log " + path_ + ": " + reason +
                                           "; writing on to the old file");
      } else {
        if (descriptor_ > 2) ::close(descriptor_);
        descriptor_ = descriptor;
        errors_.Write(Severity::Info, "reopened the access log " + path_);
      }
    }
    lock.lock();
    flushed_ = taken;
    written_.notify_all();
    // Lines added during the write bring another pass, which doesn't wait because stopping_ stays
    // set.
    if (stopping && pending_.empty()) return;
  }
}

}  // namespace hx::host
