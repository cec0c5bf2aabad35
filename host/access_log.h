#pragma once

// The access log: one line per answer in nginx's "combined" format followed by the request's
// duration in microseconds and its id. Request threads only format their line and append it to a
// bounded buffer; one thread writes the buffer out at least once a second. When the buffer is full,
// lines are dropped and counted rather than making a request wait for the disk.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "http_server.h"

namespace hx::host {

class ErrorLog;

// nginx's escaping of a logged field: the double quote, the backslash and every byte below 0x20
// or from 0x7F up become \xHH (upper case), so no field can end its quotes or its line.
std::string EscapeLogField(std::string_view text);

// "addr - - [10/Oct/2024:13:55:36 +0200] "GET / HTTP/1.1" 200 512 "-" "curl/8" 1234
// "5f3a9c1e-1b"\n" (the id "-" when the answer has none); with `withLocale`, the locale the page
// answered in comes between the duration and the id: ... 1234 "de-DE" "5f3a9c1e-1b"\n, "-" for an
// answer of no page.
std::string CombinedLine(const AnswerRecord& answer, bool withLocale = false);

class AccessLog {
 public:
  // `path` "-" is standard output. Nothing is opened before Open.
  AccessLog(std::string path, ErrorLog& errors, std::size_t bufferBytes = 1 << 20);
  AccessLog(const AccessLog&) = delete;
  AccessLog& operator=(const AccessLog&) = delete;
  // Writes what is buffered.
  ~AccessLog();

  // Opens the file for appending (creating it); throws std::runtime_error saying why it cannot.
  void Open();
  // After a rotation: what is buffered goes to the file open now, then the path is opened anew.
  // A failure keeps the old file and is logged once.
  void Reopen();
  void Add(const AnswerRecord& answer) noexcept;
  // A host of several locales: every line ends with the answer's locale (see CombinedLine).
  // Set it before the first Add.
  void WriteLocales(bool on) { withLocale_ = on; }
  // Waits until everything added so far is written.
  void Flush();

  const std::string& Path() const { return path_; }
  std::uint64_t Dropped() const { return dropped_.load(std::memory_order_relaxed); }

 private:
  void Run();
  void WriteOut(std::string& lines);
  int OpenFile() const;

  const std::string path_;
  ErrorLog& errors_;
  const std::size_t capacity_;
  bool withLocale_ = false;
  std::atomic<std::uint64_t> dropped_ = 0;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable written_;
  std::string pending_;
  std::uint64_t added_ = 0;    // lines taken into pending_, in all
  std::uint64_t flushed_ = 0;  // of these, the lines written (or lost to a write error)
  bool reopen_ = false;
  bool flush_ = false;
  bool stopping_ = false;

  int descriptor_ = -1;   // the writer thread's
  bool failing_ = false;  // the last write failed (logged once until one succeeds)
  std::thread thread_;
};

}  // namespace hx::host
