// The hxhost program itself: how it stops on a signal, the account it runs as, and what it says
// when it cannot start.

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "processes.h"
#include "raw_http.h"

namespace {

using namespace std::chrono_literals;

using hxtest::ReadFile;

// One hxhost run of the program under test.
class Host : public hxtest::HostProcess {
 public:
  explicit Host(std::vector<std::string> arguments, std::vector<Limit> limits = {})
      : HostProcess(HX_HOST_PROGRAM, std::move(arguments), std::move(limits)) {}
};

// AddressSanitizer reserves terabytes of address space before main, so the host it is built
// into cannot start under an address-space limit at all. The test is built as the host is.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// A folder of its own under /tmp, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    char name[] = "/tmp/hxhost-logs-XXXXXX";
    if (::mkdtemp(name)) path_ = name;
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// SIGTERM under load: every connection the host accepted gets its answer, then it exits 0.
TEST(HostProgram, SigtermAnswersEveryAcceptedRequestAndExitsZero) {
  Host host({"--threads", "2"});
  ASSERT_NE(host.Port(), 0) << host.Errors();
  std::atomic<int> answered = 0;
  std::atomic<int> unanswered = 0;
  // The requests in flight when the signal goes are the ones that must be answered. A client
  // that connected after it may land in the listen queue just as the host closes it, and get a
  // reset, as from any server that stops.
  std::atomic<bool> signalled = false;
  std::vector<std::thread> clients;
  for (int i = 0; i < 16; ++i) {
    clients.emplace_back([&] {
      while (!signalled) {
        const int s = hxtest::Connect(host.Port());
        if (s < 0) return;  // refused: the host stopped accepting
        const std::string request = hxtest::Get("/monthview?MV=2024-05-17");
        const bool sent =
            ::send(s, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size());
        const auto reply = hxtest::ReadReply(s);
        ::close(s);
        if (sent && reply.status == 200) {
          ++answered;
        } else {
          ++unanswered;
        }
      }
    });
  }
  std::this_thread::sleep_for(500ms);
  signalled = true;
  host.Signal(SIGTERM);
  for (auto& client : clients) client.join();
  EXPECT_EQ(host.Wait(), 0) << host.Errors();
  EXPECT_GT(answered, 0);
  EXPECT_EQ(unanswered, 0) << answered << " answered";
}

// An idle kept-alive connection is closed at once, so SIGINT does not wait for the drain time.
TEST(HostProgram, SigintClosesIdleConnectionsAtOnce) {
  Host host({"--drain-timeout", "30"});
  ASSERT_NE(host.Port(), 0) << host.Errors();
  const int idle = hxtest::Connect(host.Port());
  ASSERT_GE(idle, 0);
  const std::string request = "GET / HTTP/1.1\r\nHost: t\r\n\r\n";
  ::send(idle, request.data(), request.size(), MSG_NOSIGNAL);
  char buffer[65536];
  ASSERT_GT(::recv(idle, buffer, sizeof buffer, 0), 0);
  const auto begin = std::chrono::steady_clock::now();
  host.Signal(SIGINT);
  EXPECT_EQ(host.Wait(), 0) << host.Errors();
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 5s);
  ::close(idle);
}

TEST(HostProgram, RunsAsTheUserGivenOrWarnsAsRoot) {
  if (::geteuid() != 0) {
    Host host({});
    ASSERT_NE(host.Port(), 0) << host.Errors();
    host.Signal(SIGTERM);
    EXPECT_EQ(host.Wait(), 0);
    EXPECT_EQ(host.Errors().find("running as root"), std::string::npos);
    GTEST_SKIP() << "--user needs root";
  }
  {
    Host host({"--drain-delay", "0"});
    ASSERT_NE(host.Port(), 0) << host.Errors();
    host.Signal(SIGTERM);
    EXPECT_EQ(host.Wait(), 0);
    EXPECT_NE(host.Errors().find("warning: running as root"), std::string::npos) << host.Errors();
  }
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const std::string uid = std::to_string(nobody->pw_uid);
  const std::string gid = std::to_string(nobody->pw_gid);
  // The site's files are opened per request, as the account: a site it may read.
  TempFolder site;
  std::filesystem::permissions(
      site / "", std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                     std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                     std::filesystem::perms::others_exec);
  std::ofstream(site / "index.lua") << "Response.Write('served as the account')";
  std::filesystem::permissions(site / "index.lua", std::filesystem::perms::owner_read |
                                                       std::filesystem::perms::owner_write |
                                                       std::filesystem::perms::group_read |
                                                       std::filesystem::perms::others_read);
  Host host({"--user", "nobody", "--site", site / "", "--drain-delay", "0"});
  ASSERT_NE(host.Port(), 0) << host.Errors();
  const auto reply = hxtest::Exchange(host.Port(), hxtest::Get("/"));
  EXPECT_EQ(reply.status, 200) << reply.body << host.Errors();
  EXPECT_EQ(reply.body, "served as the account");
  std::ifstream status("/proc/" + std::to_string(host.Pid()) + "/status");
  std::string uids;
  std::string gids;
  std::string groups;
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Uid:", 0) == 0) uids = line;
    if (line.rfind("Gid:", 0) == 0) gids = line;
    if (line.rfind("Groups:", 0) == 0) groups = line;
  }
  // Real, effective, saved and file-system ids all the account's; no group of root's left.
  EXPECT_EQ(uids, "Uid:\t" + uid + "\t" + uid + "\t" + uid + "\t" + uid) << uids;
  EXPECT_EQ(gids, "Gid:\t" + gid + "\t" + gid + "\t" + gid + "\t" + gid) << gids;
  EXPECT_EQ((groups + " ").find("\t0 "), std::string::npos) << groups;
  EXPECT_EQ((groups + " ").find(" 0 "), std::string::npos) << groups;
  host.Signal(SIGTERM);
  EXPECT_EQ(host.Wait(), 0) << host.Errors();
  EXPECT_EQ(host.Errors().find("running as root"), std::string::npos);
}

TEST(HostProgram, StartUpFailuresSayWhatFailed) {
  Host first({});
  ASSERT_NE(first.Port(), 0) << first.Errors();
  {
    Host second({"--port", std::to_string(first.Port())});
    EXPECT_EQ(second.Wait(), 1);
    EXPECT_NE(second.Errors().find("port " + std::to_string(first.Port()) + ": the port is in use"),
              std::string::npos)
        << second.Errors();
  }
  {
    Host elsewhere({"--bind", "192.0.2.1"});  // a documentation address, on no machine
    EXPECT_EQ(elsewhere.Wait(), 1);
    EXPECT_NE(elsewhere.Errors().find("not an address of this machine"), std::string::npos)
        << elsewhere.Errors();
  }
  {
    Host nobodyThere({"--user", "no-such-account-here"});
    EXPECT_EQ(nobodyThere.Wait(), 1);
    EXPECT_NE(nobodyThere.Errors().find("no such account"), std::string::npos)
        << nobodyThere.Errors();
  }
  first.Signal(SIGTERM);
  EXPECT_EQ(first.Wait(), 0);
}

// The secret file is created owner-only when absent and used on the next start; one that others
// could read, a link or one of the wrong size stops the start with a message naming the path
// and never the secret.
TEST(HostProgram, TheSecretFileIsCreatedOrRefusedAtStart) {
  TempFolder folder;
  const std::string created = folder / "secret";
  for (int start = 0; start < 2; ++start) {
    Host host({"--secret-file", created, "--drain-delay", "0"});
    ASSERT_NE(host.Port(), 0) << host.Errors();
    host.Signal(SIGTERM);
    EXPECT_EQ(host.Wait(), 0) << host.Errors();
  }
  ASSERT_EQ(std::filesystem::status(created).permissions() & std::filesystem::perms::mask,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const std::string secret = ReadFile(created);
  ASSERT_EQ(secret.size(), 65u);

  const std::string open = folder / "open";
  std::filesystem::copy_file(created, open);
  std::filesystem::permissions(open, std::filesystem::perms::others_read,
                               std::filesystem::perm_options::add);
  const std::string link = folder / "link";
  std::filesystem::create_symlink(created, link);
  const std::string shortFile = folder / "short";
  std::ofstream(shortFile) << secret.substr(0, 32);
  std::filesystem::permissions(shortFile, std::filesystem::perms::owner_read);
  const struct {
    std::string file;
    std::string message;
  } refused[] = {
      {open, "--secret-file " + open + ": is open to its group or others (mode 0604)"},
      {link, "--secret-file " + link + ": is a symbolic link"},
      {shortFile, "--secret-file " + shortFile + ": is not a secret file"},
  };
  for (const auto& r : refused) {
    Host host({"--secret-file", r.file});
    EXPECT_EQ(host.Wait(), 1);
    EXPECT_NE(host.Errors().find(r.message), std::string::npos) << host.Errors();
    EXPECT_EQ(host.Errors().find(secret.substr(0, 16)), std::string::npos) << host.Errors();
  }
}

// A page whose message handler loops once its time is up holds no thread: with one such request
// on every thread, each gets the time limit's 500, the host answers on, and SIGTERM ends it.
TEST(HostProgram, LoopingMessageHandlersGetTheTimeLimitOnEveryThread) {
  TempFolder site;
  std::ofstream(site / "loop.lua") << "xpcall(error, function() while true do end end)";
  std::ofstream(site / "index.lua") << "Response.Write('served')";
  constexpr int kThreads = 4;
  Host host({"--site", site / "", "--threads", std::to_string(kThreads), "--script-timeout", "1",
             "--drain-delay", "0"});
  ASSERT_NE(host.Port(), 0) << host.Errors();
  std::vector<hxtest::RawReply> replies(kThreads);
  std::vector<std::thread> clients;
  for (auto& reply : replies) {
    clients.emplace_back([&] { reply = hxtest::Exchange(host.Port(), hxtest::Get("/loop")); });
  }
  for (auto& client : clients) client.join();
  for (const auto& reply : replies) {
    EXPECT_EQ(reply.status, 500);
    EXPECT_NE(reply.body.find("The page ran past its time limit."), std::string::npos)
        << reply.body;
  }
  EXPECT_EQ(hxtest::Exchange(host.Port(), hxtest::Get("/")).body, "served");
  host.Signal(SIGTERM);
  EXPECT_EQ(host.Wait(), 0) << host.Errors();
}

// A request thread that never returns (a control blocked in C++, beyond the time limit's reach)
// cannot keep the host from stopping: after the drain it exits 1, naming the request.
TEST(HostProgram, DrainEndsTheProcessWhenARequestThreadNeverReturns) {
  TempFolder site;
  TempFolder libraries;
  const std::string held = site / "held";
  std::ofstream(site / "hold.lua")
      << "Server.CreateObject('HXHOLD.HoldingControl').Hold('" << held << "')";
  std::filesystem::create_symlink(HX_HOLDING_LIBRARY, libraries / "libhxlist.so");
  Host host({"--site", site / "", "--libraries", libraries / "", "--drain-delay", "0",
             "--drain-timeout", "1"});
  ASSERT_NE(host.Port(), 0) << host.Errors();
  const int client = hxtest::Connect(host.Port());
  ASSERT_GE(client, 0);
  const std::string request = hxtest::Get("/hold?x=1");
  ASSERT_EQ(::send(client, request.data(), request.size(), MSG_NOSIGNAL), ssize_t(request.size()));
  for (auto waited = 0ms; waited < 10s && !std::filesystem::exists(held); waited += 10ms) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(std::filesystem::exists(held)) << host.Errors();
  host.Signal(SIGTERM);
  EXPECT_EQ(host.Wait(), 1) << host.Errors();
  EXPECT_NE(host.Errors().find(" hxhost error: the request for /hold still holds its thread after "
                               "1 s of drain; exiting without waiting for it\n"),
            std::string::npos)
      << host.Errors();
  ::close(client);
}

// A thread whose stack finds no room ends the start with the cannot-allocate message and status
// 1, not an abort; the first to start is the error log's own.
TEST(HostProgram, ThreadsWithoutRoomEndTheStartWithCannotAllocate) {
  struct Case {
    const char* name;
    Host::Limit limit;
    bool applies;
  };
  const Case cases[] = {
      {"address space of 55,000 KiB", {RLIMIT_AS, rlim_t{55000} << 10}, !kAddressSanitizer},
      // A thread's stack is as large as the stack limit: beyond the address space, none maps,
      // and thread creation fails as under a tight address-space limit.
      {"stack limit of 2^60 bytes", {RLIMIT_STACK, rlim_t{1} << 60}, true},
  };
  for (const Case& c : cases) {
    if (!c.applies) continue;
    SCOPED_TRACE(c.name);
    Host host({"--threads", "1"}, {c.limit});
    EXPECT_EQ(host.Wait(), 1);  // -1 when a signal (the abort) ended it
    EXPECT_NE(host.Errors().find("hxhost error: cannot start a thread: cannot allocate ("),
              std::string::npos)
        << host.Errors();
  }
}

}  // namespace

// ---- Running in production: the access log, the signals, the metrics and health paths ----

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// A field as nginx escapes it, read back: \xHH is the byte, "-" nothing.
std::string Unescaped(const std::string& field) {
  if (field == "-") return {};
  std::string text;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] == 'x') {
      text += static_cast<char>(std::stoi(field.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      text += field[i];
    }
  }
  return text;
}

struct LogLine {
  std::string address, request, referrer, userAgent;
  int status = 0;
  std::uint64_t bytes = 0;
  std::uint64_t microseconds = 0;
  std::string requestId;
};

// nginx's combined format, the duration and the request id; nothing when the line is not exactly
// that.
std::optional<LogLine> ParseCombined(const std::string& line) {
  // A field: printable ASCII except the quote and the backslash, or \xHH in upper case.
  static const std::string field = R"(((?:[ !#-\[\]-~]|\\x[0-9A-F]{2})*))";
  static const std::regex combined(
      R"(^([0-9a-f.:]+) - - \[\d{2}/(?:Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)/\d{4})"
      R"(:\d{2}:\d{2}:\d{2} [+-]\d{4}\] ")" +
      field + R"(" (\d{3}) (\d+) ")" + field + R"(" ")" + field +
      R"x(" (\d+) "([0-9a-f]{8}-[0-9a-f]+)"$)x");
  std::smatch match;
  if (!std::regex_match(line, match, combined)) return std::nullopt;
  return LogLine{match[1],
                 Unescaped(match[2]),
                 Unescaped(match[5]),
                 Unescaped(match[6]),
                 std::stoi(match[3]),
                 std::stoull(match[4]),
                 std::stoull(match[7]),
                 match[8]};
}

TEST(HostProgram, AccessLogLinesAreCombinedFormatAndCannotBeForged) {
  TempFolder folder;
  const std::string log = folder / "access.log";
  Host host({"--access-log", log, "--drain-delay", "0"});
  ASSERT_NE(host.Port(), 0) << host.Errors();
  const struct {
    std::string requestLine;  // as sent, and as the log must give it back
    std::string headers;
    std::string referrer;
    std::string userAgent;
  } cases[] = {
      {"GET / HTTP/1.1", "", "", ""},
      {"HEAD /treeview HTTP/1.1", "", "", "curl/8.0"},
      {"GET /style.css HTTP/1.0", "", "http://example.test/a?b=\"c\"", "Mozilla/5.0 (X11)"},
      // Quotes, a backslash, control bytes, DEL and bytes from 0x80 up in the target: 400.
      {"GET /a\"b\\c HTTP/1.1", "", "", ""},
      {"GET /\x01\x7f\xff\xc3\xa9 HTTP/1.1", "", "", ""},
      {"GET /a\tb HTTP/1.1", "", "", ""},
      {"GET /%22%5C%0A?x=%22 HTTP/1.1", "", "", ""},
      // A user agent that tries to end its field and write the rest of a line of its own.
      {"GET /monthview HTTP/1.1", "", "-", "x\" 200 0 \"-\" \"forged\" 1\n10.0.0.1 - - [x] \"GET"},
      {"GET /listview HTTP/1.1", "", "\\x22", "\x1b[31mred\x1b[0m \t\x7f\x80 caf\xc3\xa9 \\"},
  };
  std::vector<hxtest::RawReply> replies;
  for (const auto& c : cases) {
    std::string request = c.requestLine + "\r\nHost: t\r\nConnection: close\r\n";
    if (!c.referrer.empty()) request += "Referer: " + c.referrer + "\r\n";
    if (!c.userAgent.empty()) {
      // A line end in a field cannot be sent (it ends the field); the rest of it is.
      request += "User-Agent: " + c.userAgent.substr(0, c.userAgent.find('\n')) + "\r\n";
    }
    request += "\r\n";
    replies.push_back(hxtest::Exchange(host.Port(), request));
    ASSERT_NE(replies.back().status, 0) << c.requestLine;
  }
  // libmicrohttpd answers a length it cannot read by itself: only the target is known.
  EXPECT_EQ(hxtest::Exchange(host.Port(), "GET /x HTTP/1.1\r\nHost: t\r\nContent-Length: x\r\n\r\n")
                .status,
            400);
  host.Signal(SIGTERM);
  ASSERT_EQ(host.Wait(), 0) << host.Errors();

  const auto lines = Lines(ReadFile(log));
  ASSERT_EQ(lines.size(), std::size(cases) + 1) << ReadFile(log);
  std::vector<LogLine> parsed;
  for (const auto& line : lines) {
    const auto entry = ParseCombined(line);
    ASSERT_TRUE(entry) << "not combined format plus duration: " << line;
    EXPECT_EQ(entry->address, "127.0.0.1");
    parsed.push_back(*entry);
  }
  // Each request once, in order, with its own fields given back byte for byte.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const LogLine& entry = parsed[i];
    EXPECT_EQ(entry.request, c.requestLine);
    EXPECT_EQ(entry.referrer, c.referrer == "-" ? "" : c.referrer);
    EXPECT_EQ(entry.userAgent, c.userAgent.substr(0, c.userAgent.find('\n')));
    // The answer the client got: its status and its body's size (none for HEAD).
    EXPECT_EQ(entry.status, replies[i].status) << c.requestLine;
    EXPECT_EQ(entry.bytes, replies[i].body.size()) << c.requestLine;
    // Its id, which every answer but a static file's names too.
    const bool file = c.requestLine.find("style.css") != std::string::npos;
    EXPECT_EQ(
        replies[i].head.find("\r\nX-Request-Id: " + entry.requestId + "\r\n") != std::string::npos,
        !file)
        << c.requestLine << "\n"
        << replies[i].head;
  }
  std::set<std::string> ids;
  for (const auto& entry : parsed) ids.insert(entry.requestId);
  EXPECT_EQ(ids.size(), parsed.size()) << "no two requests share an id";
  EXPECT_EQ(parsed.back().request, "/x");
  EXPECT_EQ(parsed.back().status, 400);
  EXPECT_EQ(parsed.back().bytes, 0u);
}

// logrotate's way: the file is moved, SIGHUP opens a new one; lines written before the signal
// stay in the moved file. A reopen that fails keeps the old file; neither ends the host.
TEST(HostProgram, SighupReopensAMovedAccessLogWithoutLosingALine) {
  TempFolder folder;
  const std::string log = folder / "access.log";
  Host host({"--access-log", log, "--drain-delay", "0"});
  ASSERT_NE(host.Port(), 0) << host.Errors();
  int sent = 0;
  const auto requests = [&](int count) {
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(hxtest::Exchange(host.Port(), hxtest::Get("/?n=" + std::to_string(sent++))).status,
                200);
    }
  };
  requests(20);
  std::filesystem::rename(log, folder / "access.log.1");
  requests(5);  // still into the moved file
  host.Signal(SIGHUP);
  ASSERT_TRUE(host.WaitForError("info: reopened the access log " + log)) << host.Errors();
  requests(20);
  std::filesystem::rename(log, folder / "access.log.2");
  std::filesystem::create_directory(log);  // cannot be opened for writing
  host.Signal(SIGHUP);
  ASSERT_TRUE(host.WaitForError("error: cannot reopen the access log " + log)) << host.Errors();
  requests(5);  // on into access.log.2
  host.Signal(SIGTERM);
  ASSERT_EQ(host.Wait(), 0) << host.Errors();

  const auto first = Lines(ReadFile(folder / "access.log.1"));
  const auto second = Lines(ReadFile(folder / "access.log.2"));
  ASSERT_EQ(first.size(), 25u);
  ASSERT_EQ(second.size(), 25u);
  int n = 0;
  for (const auto* lines : {&first, &second}) {
    for (const auto& line : *lines) {
      const auto entry = ParseCombined(line);
      ASSERT_TRUE(entry) << line;
      EXPECT_EQ(entry->request, "GET /?n=" + std::to_string(n++) + " HTTP/1.1");
    }
  }
  const std::string errors = host.Errors();
  EXPECT_EQ(errors.find("cannot reopen"), errors.rfind("cannot reopen")) << "logged once";
}

// SIGTERM: first the lame duck (serving as usual, the health path 503 on new connections),
// then the drain; SIGHUP is still served in both.
TEST(HostProgram, LameDuckAnswersTheHealthPath503WhileARequestIsInFlight) {
  TempFolder folder;
  const std::string log = folder / "access.log";
  // The lame duck lasts long enough for three requests and a SIGHUP on a loaded machine, and
  // ends well within the head deadline (10 s) of the slow request below.
  Host host({"--health-path", "/healthz", "--drain-delay", "4", "--drain-timeout", "20",
             "--access-log", log});
  ASSERT_NE(host.Port(), 0) << host.Errors();
  const auto health = hxtest::Exchange(host.Port(), hxtest::Get("/healthz"));
  EXPECT_EQ(health.status, 200);
  EXPECT_EQ(health.body, "ok\n");

  // A slow request: its head arrives in two parts, the second only after the lame duck.
  const int slow = hxtest::Connect(host.Port());
  ASSERT_GE(slow, 0);
  const std::string firstPart = "GET /treeview HTTP/1.1\r\nHost: t\r\n";
  ASSERT_EQ(::send(slow, firstPart.data(), firstPart.size(), MSG_NOSIGNAL),
            ssize_t(firstPart.size()));
  std::this_thread::sleep_for(100ms);

  host.Signal(SIGTERM);
  ASSERT_TRUE(host.WaitForError("info: stopping: the health path answers 503")) << host.Errors();
  const auto lameDuck = hxtest::Exchange(host.Port(), hxtest::Get("/healthz"));
  EXPECT_EQ(lameDuck.status, 503);
  EXPECT_EQ(hxtest::Exchange(host.Port(), hxtest::Get("/monthview")).status, 200)
      << "pages are served as usual";
  host.Signal(SIGHUP);
  ASSERT_TRUE(host.WaitForError("reopened the access log")) << host.Errors();

  ASSERT_TRUE(host.WaitForError("info: stopping: draining")) << host.Errors();
  // The listener closes just after the drain is announced: from then on connections are refused.
  bool refused = false;
  for (auto waited = 0ms; waited < 5s && !refused; waited += 20ms) {
    const int probe = hxtest::Connect(host.Port());
    refused = probe < 0;
    if (!refused) {
      ::close(probe);
      std::this_thread::sleep_for(20ms);
    }
  }
  EXPECT_TRUE(refused) << "no new connection once the drain began";
  host.Signal(SIGHUP);
  ASSERT_TRUE(host.WaitForError("reopened the access log", 2)) << "also during the drain";
  const std::string rest = "\r\n";
  ::send(slow, rest.data(), rest.size(), MSG_NOSIGNAL);
  const auto answer = hxtest::ReadReply(slow);
  ::close(slow);
  EXPECT_EQ(answer.status, 200);
  EXPECT_NE(answer.head.find("Connection: close"), std::string::npos) << answer.head;
  EXPECT_EQ(host.Wait(), 0) << host.Errors();

  // Both health answers are logged like any other.
  const std::string lines = ReadFile(log);
  EXPECT_NE(lines.find("\"GET /healthz HTTP/1.1\" 200 3 "), std::string::npos) << lines;
  EXPECT_NE(lines.find("\"GET /healthz HTTP/1.1\" 503 "), std::string::npos) << lines;
  EXPECT_NE(lines.find("\"GET /treeview HTTP/1.1\" 200 "), std::string::npos) << lines;
}

std::string Promtool() {
  for (const char* candidate : {"/usr/bin/promtool", "/usr/local/bin/promtool"}) {
    if (::access(candidate, X_OK) == 0) return candidate;
  }
  return {};
}

// The metrics pass promtool's check (format and lint) and hold every family, each page label
// a page of the site, "static" or "other", whatever paths the clients ask for.
TEST(HostProgram, MetricsPassPromtoolAndNeverLabelARequestPath) {
  TempFolder folder;
  Host host({"--metrics-path", "/metrics", "--health-path", "/health", "--access-log",
             folder / "access.log"});
  ASSERT_NE(host.Port(), 0) << host.Errors();
  for (const char* target : {"/", "/treeview", "/treeview", "/style.css", "/images/book16.gif",
                             "/no-such-page-made-up", "/%zz", "/health"}) {
    hxtest::Exchange(host.Port(), hxtest::Get(target));
  }
  hxtest::Exchange(host.Port(), "HEAD /style.css HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n");
  // A connection the client has closed may still count as open for a moment, until the host's
  // thread notices the close: the metrics are read again (each read an answer of "other")
  // until the gauge shows this connection alone.
  int metricsReads = 0;
  hxtest::RawReply reply;
  do {
    if (metricsReads > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    reply = hxtest::Exchange(host.Port(), hxtest::Get("/metrics"));
    ++metricsReads;
  } while (reply.body.find("hxhost_connections_open 1\n") == std::string::npos &&
           metricsReads < 250);
  ASSERT_EQ(reply.status, 200);
  EXPECT_NE(reply.head.find("Content-Type: text/plain; version=0.0.4"), std::string::npos);
  const std::string& text = reply.body;
  const std::string otherAnswers =  // the health path and the earlier reads of the metrics
      "hxhost_http_requests_total{page=\"other\",status=\"2xx\"} " + std::to_string(metricsReads);
  EXPECT_NE(text.find(otherAnswers), std::string::npos) << otherAnswers << "\n" << text;
  for (const char* expected : {
           "# TYPE hxhost_http_requests_total counter",
           "hxhost_http_requests_total{page=\"/treeview\",status=\"2xx\"} 2",
           "hxhost_http_requests_total{page=\"/\",status=\"2xx\"} 1",
           "hxhost_http_requests_total{page=\"static\",status=\"2xx\"} 3",  // HEAD too
           "hxhost_http_requests_total{page=\"other\",status=\"4xx\"} 2",
           "# TYPE hxhost_http_request_duration_seconds histogram",
           "hxhost_http_request_duration_seconds_bucket{page=\"/treeview\",le=\"+Inf\"} 2",
           "hxhost_http_request_duration_seconds_count{page=\"/treeview\"} 2",
           "# TYPE hxhost_http_sent_bytes_total counter",
           "hxhost_connections_open 1",  // this one
           "hxhost_connections_closed_total{limit=\"head_deadline\"} 0",
           "hxhost_script_timeouts_total 0",
           "hxhost_script_memory_stops_total 0",
           "hxhost_access_log_dropped_lines_total 0",
           "hxhost_build_info{version=\"",
       }) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }
  EXPECT_EQ(text.find("made-up"), std::string::npos);
  EXPECT_EQ(text.find("book16"), std::string::npos);
  EXPECT_EQ(text.find("%zz"), std::string::npos);

  const std::string promtool = Promtool();
  if (promtool.empty()) {
    GTEST_SKIP() << "promtool is not installed (tools/install-deps.sh installs prometheus)";
  }
  const std::string file = folder / "metrics.txt";
  std::ofstream(file) << text;
  const std::string command = promtool + " check metrics < " + file + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string said;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) said += buffer;
  EXPECT_EQ(::pclose(pipe), 0) << said;
  EXPECT_EQ(said, "") << "lint findings";
  host.Signal(SIGINT);
  EXPECT_EQ(host.Wait(), 0);
}

// Off by default: no paths of the host's own, and standard output carries the start-up line
// only; with --access-log -, it carries the access log only.
TEST(HostProgram, OperationsAreOffByDefaultAndTheLogOnStandardOutputIsAlone) {
  {
    Host host({});
    ASSERT_NE(host.Port(), 0) << host.Errors();
    EXPECT_EQ(hxtest::Exchange(host.Port(), hxtest::Get("/metrics")).status, 404);
    EXPECT_EQ(hxtest::Exchange(host.Port(), hxtest::Get("/health")).status, 404);
    host.Signal(SIGINT);
    EXPECT_EQ(host.Wait(), 0);
    const auto lines = Lines(host.Output());
    ASSERT_EQ(lines.size(), 1u) << host.Output();
    EXPECT_EQ(lines[0].rfind("hxhost: serving http://127.0.0.1:", 0), 0u) << lines[0];
  }
  {
    // A path of the host's own wins over the site's page or file, and the host says so.
    Host host({"--metrics-path", "/treeview", "--health-path", "/style.css"});
    ASSERT_NE(host.Port(), 0) << host.Errors();
    EXPECT_NE(hxtest::Exchange(host.Port(), hxtest::Get("/treeview")).body.find("# TYPE"),
              std::string::npos);
    EXPECT_EQ(hxtest::Exchange(host.Port(), hxtest::Get("/style.css")).body, "ok\n");
    host.Signal(SIGINT);
    EXPECT_EQ(host.Wait(), 0);
    EXPECT_NE(host.Errors().find("warning: --metrics-path /treeview answers instead of the "
                                 "site's page"),
              std::string::npos)
        << host.Errors();
    EXPECT_NE(host.Errors().find("warning: --health-path /style.css answers instead of the "
                                 "site's file"),
              std::string::npos)
        << host.Errors();
  }
  Host host({"--access-log", "-", "--drain-delay", "0"});
  ASSERT_NE(host.Port(), 0) << host.Errors();
  EXPECT_EQ(hxtest::Exchange(host.Port(), hxtest::Get("/")).status, 200);
  host.Signal(SIGTERM);
  EXPECT_EQ(host.Wait(), 0);
  const auto lines = Lines(host.Output());
  ASSERT_EQ(lines.size(), 1u) << host.Output();
  const auto entry = ParseCombined(lines[0]);
  ASSERT_TRUE(entry) << lines[0];
  EXPECT_EQ(entry->request, "GET / HTTP/1.1");
}

// What a failing page raises is one line of the error log, time stamp and level first, its
// control bytes escaped: a page cannot write a line of its own nor an escape sequence.
TEST(HostProgram, FailingPageMessageIsOneEscapedLogLine) {
  TempFolder site;
  std::ofstream(site / "forge.lua")
      << "error('x\\nFAKE 2026-01-01T00:00:00.000+0000 hxhost error: forged\\r\\27[31m')";
  Host host({"--site", site / "", "--drain-delay", "0"});
  ASSERT_NE(host.Port(), 0) << host.Errors();
  EXPECT_EQ(hxtest::Exchange(host.Port(), hxtest::Get("/forge")).status, 500);
  host.Signal(SIGTERM);
  ASSERT_EQ(host.Wait(), 0) << host.Errors();
  const std::string errors = host.Errors();
  EXPECT_EQ(errors.find_first_of("\r\x1b"), std::string::npos) << errors;
  static const std::regex logLine(
      R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}[+-]\d{4} hxhost (info|warning|error): .*$)");
  bool found = false;
  for (const auto& line : Lines(errors)) {
    EXPECT_TRUE(std::regex_match(line, logLine)) << line;
    found = found || line.ends_with(
                         " hxhost error: /forge: forge.lua:1: x\\x0AFAKE "
                         "2026-01-01T00:00:00.000+0000 hxhost error: forged\\x0D\\x1B[31m");
  }
  EXPECT_TRUE(found) << errors;
}

// What a page prints or logs is one line of the error log: time stamp and level first, then the
// page's script and line and the request's id (its answer's X-Request-Id), control bytes escaped.
// A page printing in a loop writes its cap of lines and one that counts the rest.
TEST(HostProgram, PageLinesAreErrorLogLinesNamingTheirPlaceAndRequest) {
  TempFolder site;
  std::ofstream(site / "logging.lua")
      << "print('seen', 1)\n"
         "Server.Log('error', 'x\\nFAKE 2026-01-01T00:00:00.000+0000 hxhost error: "
         "forged\\r\\27[31m')\n"
         "Server.Log('debug', 'quiet')\n"
         "for i = 1, 1000 do print('flood', i) end\n";
  Host host({"--site", site / "", "--drain-delay", "0"});
  ASSERT_NE(host.Port(), 0) << host.Errors();
  const auto reply = hxtest::Exchange(host.Port(), hxtest::Get("/logging"));
  ASSERT_EQ(reply.status, 200) << reply.body;
  const std::string field = "\r\nX-Request-Id: ";
  const auto at = reply.head.find(field);
  ASSERT_NE(at, std::string::npos) << reply.head;
  const std::string id =
      reply.head.substr(at + field.size(), reply.head.find("\r\n", at + 2) - at - field.size());
  host.Signal(SIGTERM);
  ASSERT_EQ(host.Wait(), 0) << host.Errors();
  const std::string errors = host.Errors();
  EXPECT_EQ(errors.find_first_of("\r\x1b"), std::string::npos) << errors;
  const std::string page = ": page logging.lua:";
  const std::string request = " request " + id + ": ";
  static const std::regex stamp(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}[+-]\d{4} hxhost )");
  std::vector<std::string> pageLines;
  for (const auto& line : Lines(errors)) {
    if (line.find(page) == std::string::npos) continue;
    EXPECT_TRUE(std::regex_search(line, stamp)) << line;
    pageLines.push_back(line.substr(line.find(" hxhost ") + 8));
  }
  ASSERT_EQ(pageLines.size(), 201u) << errors;
  EXPECT_EQ(pageLines[0], "info" + page + "1" + request + "seen\\x091");
  EXPECT_EQ(pageLines[1], "error" + page + "2" + request +
                              "x\\x0AFAKE 2026-01-01T00:00:00.000+0000 hxhost error: "
                              "forged\\x0D\\x1B[31m");
  EXPECT_EQ(pageLines[2], "debug" + page + "3" + request + "quiet");
  EXPECT_EQ(pageLines[199], "info" + page + "4" + request + "flood\\x09197");
  EXPECT_EQ(pageLines[200], "warning" + page + "4" + request +
                                "803 more lines dropped (a page writes at most 200)");
}
