// The host's two logs on their own: nginx's escaping, the error log's rate limit, and the
// access log's bounded buffer when its file cannot keep up.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "access_log.h"
#include "error_log.h"

namespace {

using namespace std::chrono_literals;
using hx::host::Severity;

TEST(AccessLogLine, EscapesAsNginxDoes) {
  const struct {
    std::string text;
    const char* logged;
  } cases[] = {
      {"plain ASCII ~!#$%&'()*+,-./:;<=>?@[]^_`{|}", "plain ASCII ~!#$%&'()*+,-./:;<=>?@[]^_`{|}"},
      {"\"", "\\x22"},
      {"\\", "\\x5C"},
      {std::string("\0\x01\x1f", 3), "\\x00\\x01\\x1F"},
      {"\t\r\n", "\\x09\\x0D\\x0A"},
      {"\x7f\x80\xff", "\\x7F\\x80\\xFF"},
      {"caf\xc3\xa9", "caf\\xC3\\xA9"},  // UTF-8 byte by byte
  };
  for (const auto& c : cases) EXPECT_EQ(hx::host::EscapeLogField(c.text), c.logged) << c.logged;
}

TEST(AccessLogLine, IsCombinedFormatWithTheDuration) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  hx::host::AnswerRecord answer;
  answer.remoteAddress = "::1";
  answer.method = "GET";
  answer.target = "/a?b=\"c\"";
  answer.version = "HTTP/1.1";
  answer.userAgent = "agent \\ 1";
  answer.status = 404;
  answer.bodyBytes = 171;
  answer.finished = std::chrono::system_clock::from_time_t(1700000000);
  answer.duration = 1234us;
  const std::string combined =
      "::1 - - [14/Nov/2023:22:13:20 +0000] \"GET /a?b=\\x22c\\x22 HTTP/1.1\" 404 171 \"-\" "
      "\"agent \\x5C 1\" 1234";
  EXPECT_EQ(hx::host::CombinedLine(answer), combined + " \"-\"\n");
  // The request's id comes last, after the locale of a host of several.
  answer.requestId = "5f3a9c1e-1b";
  EXPECT_EQ(hx::host::CombinedLine(answer), combined + " \"5f3a9c1e-1b\"\n");
  answer.locale = "de-DE";
  EXPECT_EQ(hx::host::CombinedLine(answer, true), combined + " \"de-DE\" \"5f3a9c1e-1b\"\n");
  // What libmicrohttpd answered by itself: the target is all that is known of the request.
  hx::host::AnswerRecord library;
  library.remoteAddress = "127.0.0.1";
  library.target = "/x";
  library.status = 400;
  library.finished = answer.finished;
  EXPECT_EQ(hx::host::CombinedLine(library),
            "127.0.0.1 - - [14/Nov/2023:22:13:20 +0000] \"/x\" 400 0 \"-\" \"-\" 0 \"-\"\n");
  // Each thread keeps the text of the last second it wrote: the next second and the one before
  // show their own time.
  for (const auto& [when, time] :
       {std::pair{answer.finished + 1s, "[14/Nov/2023:22:13:21 +0000]"},
        std::pair{answer.finished - 1s, "[14/Nov/2023:22:13:19 +0000]"},
        std::pair{answer.finished + 999ms, "[14/Nov/2023:22:13:20 +0000]"}}) {
    library.finished = when;
    EXPECT_NE(hx::host::CombinedLine(library).find(time), std::string::npos) << time;
  }
}

class Pipe {
 public:
  Pipe() {
    int ends[2];
    if (::pipe2(ends, O_NONBLOCK) == 0) {
      read_ = ends[0];
      write_ = ends[1];
    }
  }
  ~Pipe() {
    ::close(read_);
    ::close(write_);
  }
  int WriteEnd() const { return write_; }
  std::string Take() const {
    std::string text;
    char buffer[65536];
    for (ssize_t n; (n = ::read(read_, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    return text;
  }

 private:
  int read_ = -1;
  int write_ = -1;
};

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A flood of one message is written once, then summed up once the second is over; another
// message is written at once all the same.
TEST(ErrorLog, RepeatsOfAMessageAreCountedAndSummedUpOnceASecond) {
  Pipe pipe;
  {
    hx::host::ErrorLog log(pipe.WriteEnd());
    for (int i = 0; i < 5000; ++i) {
      log.Report(Severity::Warning, "Failed to send data in request for `%s'.",
                 "Failed to send data in request for `/" + std::to_string(i) + "'.");
    }
    log.Write(Severity::Error, "something else");
    const std::string first = pipe.Take();
    EXPECT_EQ(Count(first, "\n"), 2u) << first;
    EXPECT_NE(first.find(" hxhost warning: Failed to send data in request for `/0'.\n"),
              std::string::npos)
        << first;
    EXPECT_NE(first.find(" hxhost error: something else\n"), std::string::npos);

    std::this_thread::sleep_for(1500ms);
    const std::string summary = pipe.Take();
    EXPECT_EQ(summary.substr(summary.find(" hxhost ")),
              " hxhost warning: ... and 4999 more like it: Failed to send data in request for "
              "`%s'.\n");
    // Quiet for a second since the summary: the next one is written in full.
    std::this_thread::sleep_for(1100ms);
    log.Report(Severity::Warning, "Failed to send data in request for `%s'.", "again");
    EXPECT_NE(pipe.Take().find("warning: again\n"), std::string::npos);
    log.Report(Severity::Warning, "Failed to send data in request for `%s'.", "held");
  }
  // The count still held is written as the log closes.
  EXPECT_NE(pipe.Take().find("... and 1 more like it"), std::string::npos);
}

// A kind allowed several lines a second (the lines pages write) writes that many, then counts.
TEST(ErrorLog, AKindOfSeveralLinesASecondWritesThemThenCounts) {
  Pipe pipe;
  {
    hx::host::ErrorLog log(pipe.WriteEnd());
    for (int i = 0; i < 1000; ++i) {
      log.Report(i % 2 ? Severity::Debug : Severity::Info, "page lines",
                 "page a.lua:1 request r: " + std::to_string(i), 100);
    }
    const std::string first = pipe.Take();
    EXPECT_EQ(Count(first, "\n"), 100u) << first;
    EXPECT_EQ(Count(first, " hxhost debug: page a.lua:1 request r: "), 50u) << first;
    EXPECT_NE(first.find("request r: 99\n"), std::string::npos);
  }
  EXPECT_NE(pipe.Take().find("... and 900 more like it: page lines\n"), std::string::npos);
}

TEST(ErrorLog, AMessageStaysOnItsLine) {
  const std::string line = hx::host::ErrorLog::Line(std::chrono::system_clock::from_time_t(0),
                                                    Severity::Info, "a\nforged line\r\\x\n");
  EXPECT_EQ(line.substr(line.find(" hxhost ")), " hxhost info: a\\x0Aforged line\\x0D\\x5Cx\n");
  EXPECT_EQ(line.find('\n'), line.size() - 1);
}

// A log file that does not take its lines (a full pipe) never holds up a request: lines beyond
// the buffer are dropped and counted, and every line is either written or counted.
TEST(AccessLog, DropsAndCountsLinesWhenItsBufferIsFull) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("hxhost-logs-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto fifo = (folder / "access.log").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  hx::host::ErrorLog errors(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  std::string written;
  constexpr int kLines = 20000;
  std::uint64_t dropped = 0;
  std::thread drain;
  {
    hx::host::AccessLog log(fifo, errors, 4096);
    log.Open();
    hx::host::AnswerRecord answer;
    answer.remoteAddress = "127.0.0.1";
    answer.method = "GET";
    answer.target = "/";
    answer.version = "HTTP/1.1";
    answer.status = 200;
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < kLines; ++i) log.Add(answer);  // the pipe fills after a few hundred
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 30s) << "Add waited for the file";
    dropped = log.Dropped();
    EXPECT_GT(dropped, 0u);
    // Now the file takes its lines again: what the buffer held goes out at the close.
    drain = std::thread([&] {
      char buffer[65536];
      for (;;) {
        const ssize_t n = ::read(reader, buffer, sizeof buffer);
        if (n > 0) {
          written.append(buffer, n);
        } else if (n == 0) {
          return;  // the log closed its end
        } else {
          std::this_thread::sleep_for(1ms);
        }
      }
    });
  }
  drain.join();  // the log's close ends the file
  EXPECT_EQ(Count(written, "\n") + dropped, std::uint64_t(kLines));
  ::close(reader);
  std::filesystem::remove_all(folder);
}

}  // namespace
