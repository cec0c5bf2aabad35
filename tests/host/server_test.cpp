// The host over real sockets: each page request against its own page context, and a clear
// answer to every bad request. Pages here use the test control, so this runs without the three
// control libraries.

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "http_server.h"
#include "hx/error.h"
#include "hx/escape.h"
#include "raw_http.h"
#include "request_target.h"
#include "site.h"

namespace {

using hx::host::Dispatch;
using hx::host::Page;
using hxtest::Exchange;
using hxtest::Get;
using namespace std::chrono_literals;

// A site folder with one file of each kind, and secrets beside it that must stay out of reach:
// links to a file and to a folder outside, and a pipe that would hold the thread opening it.
class SiteFolder {
 public:
  SiteFolder() {
    root_ = std::filesystem::temp_directory_path() /
            ("hxhost-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::create_directories(root_ / "site" / "images");
    std::filesystem::create_directories(root_ / "outside");
    Write("site/style.css", "body { color: red }\n");
    Write("site/images/dot.gif", std::string("GIF89a\x01\x00\x01\x00", 10));
    Write("secret.txt", "secret\n");
    Write("outside/secret.txt", "secret\n");
    std::filesystem::create_symlink(root_ / "secret.txt", root_ / "site" / "link.txt");
    std::filesystem::create_directory_symlink(root_ / "outside", root_ / "site" / "linked");
    std::filesystem::create_directories(root_ / "site" / "folder.css");
    ::mkfifo(Pipe().c_str(), 0600);
  }
  ~SiteFolder() { std::filesystem::remove_all(root_); }
  std::filesystem::path Site() const { return root_ / "site"; }
  std::filesystem::path Pipe() const { return root_ / "site" / "pipe.css"; }

 private:
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(root_ / name, std::ios::binary) << text;
  }
  static inline int counter_ = 0;
  std::filesystem::path root_;
};

class Server : public ::testing::Test {
 protected:
  void SetUp() override {
    loader.Load(HX_TEST_CONTROL_LIBRARY);
    site = std::make_unique<hx::host::Site>(loader, folder.Site());
    // Writes the control's pieces: PageName (from the raw URL), [Caption], <Width>.
    const auto control = [](Page& page) {
      Dispatch control = page.Create("HXTEST.TestControl");
      control.Let("Caption", page.Query("caption"));
      control.Call("Show");
    };
    site->Add({"/control", "", {"HXTEST.TestControl"}, control});
    site->Add({"/x%22%3E", "", {"HXTEST.TestControl"}, control});
    // Each value of v, escaped again, so the test sees the exact decoded bytes.
    site->Add({"/values", "", {}, [](Page& page) {
                 page.Write(hx::PercentEncodeComponent(page.Query("v")));
                 for (const auto& value : page.QueryValues("v")) {
                   page.Write("|");
                   page.Write(hx::PercentEncodeComponent(value));
                 }
               }});
    // The control writes its three pieces and then fails.
    site->Add({"/fails", "", {"HXTEST.TestControl"}, [](Page& page) {
                 page.Write("<p>before</p>");
                 Dispatch control = page.Create("HXTEST.TestControl");
                 control.Let("Pieces", 4);
                 control.Call("Show");
               }});
    site->Add({"/throws", "", {}, [](Page& page) {
                 page.Write("partial");
                 throw hx::AutomationError(hx::ErrorCode::InvalidArgument,
                                           "<script>alert(\"x\")</script> & more");
               }});
    site->Add({"/crashes", "", {}, [](Page&) { throw std::runtime_error("internal detail"); }});
    site->Add({"/missing", "", {"HXNONE.Nothing"}, [](Page&) {}});
    // Takes longer to answer than the shortest head deadline the tests set.
    site->Add({"/late", "", {}, [](Page& page) {
                 std::this_thread::sleep_for(1600ms);
                 page.Write("late");
               }});
    Start();
  }

  void Start() {
    hx::host::ServerOptions options;
    options.port = 0;
    options.threads = threads;
    options.limits = limits;
    options.logErrors = false;
    server.reset();
    server = std::make_unique<hx::host::HttpServer>(options,
                                                    [this](const hx::host::HttpRequest& request) {
                                                      {
                                                        const std::lock_guard lock(seenMutex);
                                                        seen.emplace_back(request.target);
                                                      }
                                                      return site->Handle(request);
                                                    });
  }

  // The targets of the requests the handler was given.
  std::vector<std::string> Seen() {
    const std::lock_guard lock(seenMutex);
    return seen;
  }

  std::uint16_t Port() const { return server->Port(); }

  hx::Loader loader;
  SiteFolder folder;
  std::unique_ptr<hx::host::Site> site;
  unsigned threads = 2;
  hx::host::Limits limits = [] {
    hx::host::Limits l;
    l.maxTarget = 1024;
    l.maxQuery = 512;
    l.maxHeaders = 20;
    l.maxHeaderBytes = 2048;
    l.connectionMemory = hx::host::RequiredConnectionMemory(l);  // no more than the limits need
    return l;
  }();
  std::mutex seenMutex;
  std::vector<std::string> seen;
  std::unique_ptr<hx::host::HttpServer> server;
};

// The status lines in all that the server sent on one connection.
std::size_t Answers(const hxtest::RawReply& reply) {
  const std::string all = reply.head + "\r\n\r\n" + reply.body;
  std::size_t count = 0;
  for (std::size_t at = all.find("HTTP/1."); at != std::string::npos;
       at = all.find("HTTP/1.", at + 1)) {
    if (at == 0 || all.compare(at - 2, 2, "\r\n") == 0) ++count;
  }
  return count;
}

// Header fields after Get's own two (Host: test, Connection: close), so that the request holds
// `fields` fields whose names and values are `bytes` long in all.
std::string HeaderFields(std::size_t fields, std::size_t bytes) {
  std::size_t used = 8 + 15;
  std::string lines;
  for (std::size_t i = 2; i < fields; ++i) {
    const std::string name = "X-" + std::string(i < 10 ? "0" : "") + std::to_string(i % 100);
    const std::size_t value = i + 1 < fields ? 1 : bytes - used - 4;
    lines += name + (": " + std::string(value, 'v')) + "\r\n";
    used += 4 + value;
  }
  return lines;
}

TEST_F(Server, PageGetsTheRawPathAndTheDecodedQuery) {
  const auto reply = Exchange(Port(), Get("/control?caption=a+b%26c"));
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "control[a b&c]<100>");
  EXPECT_NE(reply.head.find("Content-Type: text/html; charset=utf-8"), std::string::npos);
  EXPECT_NE(reply.head.find("Cache-Control: no-store"), std::string::npos);
}

TEST_F(Server, EscapedQuoteAndBracketInThePathStayEscaped) {
  const auto reply = Exchange(Port(), Get("/x%22%3E"));
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "x%22%3E[]<100>");  // PageName as sent; the brackets are the control's
}

TEST_F(Server, RepeatedValuesJoinedOrEnumerated) {
  const auto reply = Exchange(Port(), Get("/values?v=1&w=x&V=two+words&v=%22%3C%3E&v="));
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body,
            hx::PercentEncodeComponent("1, two words, \"<>, ") + "|1|two%20words|%22%3C%3E|");
}

TEST_F(Server, BadRequestsGetClearAnswers) {
  const struct {
    std::string request;
    int status;
  } cases[] = {
      {Get("/a\"b"), 400},
      {Get("/a<b>"), 400},
      {Get("/x\"><script>"), 400},
      {Get("/caf\xC3\xA9"), 400},
      {Get("/a%2"), 400},
      {Get("/%zz"), 400},
      {Get("http://test/control"), 400},
      {Get("/control?caption=%zz"), 400},
      {Get("/control?caption=%C3%28"), 400},
      {Get("/control?caption=%C0%80"), 400},
      {Get("/nowhere"), 404},
      {Get("/x%22%3E/more"), 404},
      {Get("/control/"), 404},
      {"PUT /control HTTP/1.1\r\nHost: t\r\nContent-Length: 3\r\nConnection: close\r\n\r\nabc",
       405},
      {Get("/control", "Content-Length: 5\r\n") + "hello", 413},
      {Get("/control", "Transfer-Encoding: chunked\r\n") + "5\r\nhello\r\n0\r\n\r\n", 400},
      {Get("/control", "Content-Length: 0\r\n"), 200},
      {Get("/missing"), 503},
  };
  for (const auto& c : cases) {
    const auto reply = Exchange(Port(), c.request);
    EXPECT_EQ(reply.status, c.status) << c.request;
    EXPECT_EQ(reply.body.find("<script>"), std::string::npos) << c.request;
  }
}

// Each error page is titled by its status and the status's reason phrase, or by the site's own
// word for a page that cannot run.
TEST_F(Server, ErrorPagesAreTitledByTheirStatus) {
  const struct {
    std::string request;
    std::string title;
  } cases[] = {
      {Get("/a<b>"), "400 Bad Request"},
      {Get("/control", "Transfer-Encoding: chunked\r\n") + "5\r\nhello\r\n0\r\n\r\n",
       "400 Bad Request"},
      {Get("/nowhere"), "404 Not Found"},
      {"PUT /control HTTP/1.1\r\nHost: t\r\nContent-Length: 3\r\nConnection: close\r\n\r\nabc",
       "405 Method Not Allowed"},
      {Get("/control", "Content-Length: 5\r\n") + "hello", "413 Content Too Large"},
      {Get("/" + std::string(limits.maxTarget, 'a')), "414 URI Too Long"},
      {Get("/control", HeaderFields(limits.maxHeaders + 1, 200)),
       "431 Request Header Fields Too Large"},
      {Get("/crashes"), "500 Internal Server Error"},
      {Get("/throws"), "500 Page Error"},
      {Get("/missing"), "503 Not Built"},
  };
  for (const auto& c : cases) {
    const auto reply = Exchange(Port(), c.request);
    EXPECT_NE(reply.body.find("<title>" + c.title + "</title>"), std::string::npos)
        << c.request.substr(0, 80) << "\n"
        << reply.body;
  }
}

// Where a proxy in front and this server could disagree on where a request ends, the server
// answers once with 400 and closes, so what follows never runs as a second request.
TEST_F(Server, AmbiguousFramingGetsOne400AndTheConnectionClosed) {
  const std::string smuggled = "GET /smuggled HTTP/1.1\r\nHost: t\r\n\r\n";  // 35 bytes
  const auto head = [](std::string_view fields) {
    return "GET /control HTTP/1.1\r\nHost: t\r\n" + std::string(fields) + "\r\n";
  };
  const struct {
    std::string request;
    int status;
  } cases[] = {
      {head("Content-Length: 0\r\nContent-Length: 35\r\n") + smuggled, 400},
      {head("content-length: 0\r\nContent-Length : 35\r\n") + smuggled, 400},
      {head("Content-Length: 35\r\nContent-Length: 35\r\n") + smuggled, 400},
      {head("Transfer-Encoding: chunked\r\n") + "0\r\n\r\n" + smuggled, 400},
      {head("Transfer-Encoding : chunked\r\n") + "0\r\n\r\n" + smuggled, 400},
      // One length with a blank before its colon: libmicrohttpd reads no body by it.
      {head("Content-Length : 35\r\n") + smuggled, 400},
      {"POST /control HTTP/1.1\r\nHost: t\r\nContent-Length\t: 35\r\n\r\n" + smuggled, 400},
      {head("Host : t\r\n") + smuggled, 400},
      {head("TRANSFER-ENCODING: identity\r\nContent-Length: 0\r\n") + smuggled, 400},
      {"GET /control HTTP/1.1\r\n\r\n" + smuggled, 400},  // HTTP/1.1 without Host
      {"GET /control HTTP/1.0\r\n\r\n", 200},             // HTTP/1.0 needs none
      {head("Content-Length: 0\r\nConnection: close\r\n"), 200},
  };
  for (const auto& c : cases) {
    const auto reply = Exchange(Port(), c.request);
    EXPECT_EQ(reply.status, c.status) << c.request;
    EXPECT_EQ(Answers(reply), 1u) << c.request;
  }
  for (const auto& target : Seen()) EXPECT_EQ(target.find("smuggled"), std::string::npos);
}

// At each limit a request is answered; one past it, it gets 414 or 431, never silence. The
// fixture's connection memory is exactly what the limits need, so the largest request within
// all of them at once shows the arithmetic holds: libmicrohttpd stores every query field before
// the server sees the request.
TEST_F(Server, EveryRequestAtTheLimitsIsAnsweredAndOnePastGets414Or431) {
  const std::string fields(limits.maxQuery, '&');
  const struct {
    std::string request;
    int status;
  } cases[] = {
      {Get("/" + std::string(limits.maxTarget - 1, 'a')), 404},
      {Get("/" + std::string(limits.maxTarget, 'a')), 414},
      {Get("/control?" + fields), 200},
      {Get("/control?" + fields + "&"), 414},
      {Get("/control", HeaderFields(limits.maxHeaders, 200)), 200},
      {Get("/control", HeaderFields(limits.maxHeaders + 1, 200)), 431},
      {Get("/control", HeaderFields(3, limits.maxHeaderBytes)), 200},
      {Get("/control", HeaderFields(3, limits.maxHeaderBytes + 1)), 431},
      {Get("/control?" + fields, HeaderFields(limits.maxHeaders, limits.maxHeaderBytes)), 200},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Exchange(Port(), c.request).status, c.status) << c.request.substr(0, 80);
  }
}

// With the default limits: a query of empty fields up to --max-query, which once outgrew the
// connection memory and got no answer at all.
TEST_F(Server, DefaultLimitsAnswerAQueryOfEmptyFields) {
  limits = hx::host::Limits();
  Start();
  const std::string fields(limits.maxQuery, '&');
  EXPECT_EQ(Exchange(Port(), Get("/control?" + fields)).status, 200);
  EXPECT_EQ(Exchange(Port(), Get("/control?" + fields + "&")).status, 414);
  EXPECT_EQ(Exchange(Port(), Get("/control?" + std::string(limits.maxTarget, '&'))).status, 414);
}

TEST_F(Server, ConnectionMemoryBelowWhatTheLimitsNeedIsRefused) {
  limits.connectionMemory = hx::host::RequiredConnectionMemory(limits) - 1;
  EXPECT_THROW(Start(), std::runtime_error);
}

TEST_F(Server, PortInUseIsSaidSo) {
  hx::host::ServerOptions options;
  options.port = Port();
  options.limits = limits;
  try {
    hx::host::HttpServer second(options,
                                [](const hx::host::HttpRequest&) { return hx::host::HttpReply(); });
    ADD_FAILURE() << "a second server on the same port";
  } catch (const std::runtime_error& failure) {
    EXPECT_NE(std::string(failure.what()).find("the port is in use"), std::string::npos)
        << failure.what();
  }
}

// A drain answers what is in flight and what waits in the listen queue, with Connection: close,
// closes idle kept-alive connections at once, and then refuses new ones.
TEST_F(Server, DrainAnswersEveryAcceptedRequestAndClosesIdleConnections) {
  threads = 5;
  limits.maxConnections = 5;
  Start();
  const int idle = hxtest::Connect(Port());
  ASSERT_GE(idle, 0);
  const std::string keepAlive = "GET /control HTTP/1.1\r\nHost: t\r\n\r\n";
  ::send(idle, keepAlive.data(), keepAlive.size(), MSG_NOSIGNAL);
  char buffer[4096];
  ASSERT_GT(::recv(idle, buffer, sizeof buffer, 0), 0);  // answered and kept open

  // Four slow requests fill the cap with the idle one; a fifth waits in the listen queue.
  std::vector<int> busy;
  for (int i = 0; i < 5; ++i) {
    const int s = hxtest::Connect(Port());
    ASSERT_GE(s, 0);
    const std::string request = Get("/late");
    ::send(s, request.data(), request.size(), MSG_NOSIGNAL);
    busy.push_back(s);
  }
  std::this_thread::sleep_for(200ms);

  const auto begin = std::chrono::steady_clock::now();
  bool drained = false;
  std::thread drain([&] { drained = server->Drain(10s); });
  EXPECT_TRUE(hxtest::ClosedByServer(idle));
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 1s) << "idle connection not closed at once";
  ::close(idle);
  for (const int s : busy) {
    const auto reply = hxtest::ReadReply(s);
    EXPECT_EQ(reply.status, 200);
    EXPECT_NE(reply.head.find("Connection: close"), std::string::npos) << reply.head;
    ::close(s);
  }
  drain.join();
  EXPECT_TRUE(drained);
  EXPECT_LT(hxtest::Connect(Port()), 0) << "still accepting after the drain";
}

TEST_F(Server, HeadsBeyondTheLimitsGet414Or431) {
  const std::string longPath = "/" + std::string(2000, 'a');
  const std::string longQuery = "/control?caption=" + std::string(600, 'q');
  std::string manyHeaders;
  for (int i = 0; i < 30; ++i) manyHeaders += "X-Field-" + std::to_string(i) + ": 1\r\n";
  const std::string bigHeader = "X-Big: " + std::string(3000, 'h') + "\r\n";
  const struct {
    std::string request;
    int status;
  } cases[] = {
      {Get(longPath), 414},                       // our target limit
      {Get("/" + std::string(40000, 'a')), 414},  // beyond the connection memory
      {Get(longQuery), 414},                      // our query limit
      {Get("/control", manyHeaders), 431},        // header count
      {Get("/control", bigHeader), 431},          // header bytes
      {Get("/control", "X-Huge: " + std::string(40000, 'h') + "\r\n"), 431},  // memory
      {Get("/control?caption=" + std::string(400, 'q')), 200},                // within every limit
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Exchange(Port(), c.request).status, c.status) << c.request.substr(0, 60);
  }
}

TEST_F(Server, FailingPageGetsAn500PageInsteadOfItsMarkup) {
  auto reply = Exchange(Port(), Get("/fails"));
  EXPECT_EQ(reply.status, 500);
  EXPECT_NE(reply.body.find("Error 6: Overflow"), std::string::npos) << reply.body;
  EXPECT_EQ(reply.body.find("before"), std::string::npos);  // no partial markup
  EXPECT_EQ(reply.body.find("[]"), std::string::npos);

  reply = Exchange(Port(), Get("/throws"));
  EXPECT_EQ(reply.status, 500);
  EXPECT_NE(reply.body.find("Error 5: "), std::string::npos);
  EXPECT_NE(reply.body.find("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; more"),
            std::string::npos)
      << reply.body;
  EXPECT_EQ(reply.body.find("<script>"), std::string::npos);
  EXPECT_EQ(reply.body.find("partial"), std::string::npos);

  reply = Exchange(Port(), Get("/crashes"));
  EXPECT_EQ(reply.status, 500);
  EXPECT_EQ(reply.body.find("internal detail"), std::string::npos);  // nothing of the process
}

// The site's own 500 page answers for a C++ page too, with the status kept and nothing of the
// failure shown (the site shows no errors).
TEST_F(Server, FailingPageGetsTheSitesOwn500Page) {
  std::ofstream(folder.Site() / "_500.lua")
      << "Response.Status = 200 Response.Write('<p>sorry [', Server.LastError(), ']</p>')";
  for (const char* target : {"/fails", "/throws", "/crashes"}) {
    const auto reply = Exchange(Port(), Get(target));
    EXPECT_EQ(reply.status, 500) << target;
    EXPECT_EQ(reply.body, "<p>sorry []</p>") << target;
  }
  EXPECT_EQ(Exchange(Port(), Get("/values?v=a")).body, "a|a");
}

TEST_F(Server, StaticFilesOnlyFromTheSiteFolder) {
  auto reply = Exchange(Port(), Get("/style.css"));
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "body { color: red }\n");
  EXPECT_NE(reply.head.find("Content-Type: text/css; charset=utf-8"), std::string::npos);
  EXPECT_NE(reply.head.find("X-Content-Type-Options: nosniff"), std::string::npos);
  reply = Exchange(Port(), Get("/images/dot.gif"));
  EXPECT_EQ(reply.status, 200);
  EXPECT_NE(reply.head.find("Content-Type: image/gif"), std::string::npos);
  EXPECT_EQ(reply.body.size(), 10u);

  for (const char* target : {"/../secret.txt", "/images/../../secret.txt", "/%2e%2e/secret.txt",
                             "/images/%2e%2e/%2e%2e/secret.txt", "/images/..%2f..%2fsecret.txt",
                             "/%2e%2e%5csecret.txt", "/link.txt", "/linked/secret.txt",
                             "/folder.css", "/images/missing.gif", "/style.css%00.gif"}) {
    reply = Exchange(Port(), Get(target));
    EXPECT_NE(reply.status, 200) << target;
    EXPECT_EQ(reply.body.find("secret"), std::string::npos) << target;
  }

  // A pipe is no file: refused at once, not waited on.
  reply = Exchange(Port(), Get("/pipe.css"));
  // Should the server be waiting for a writer after all, one comes, so the server can stop.
  const int writer = ::open(folder.Pipe().c_str(), O_WRONLY | O_NONBLOCK);
  if (writer >= 0) ::close(writer);
  EXPECT_EQ(reply.status, 404);
}

// Static files are kept in memory while unchanged: every edit, replacement, removal and link is
// seen on the next request, whether the file was kept (settled) or has just changed.
TEST_F(Server, StaticFileIsAnsweredAsItStandsNow) {
  const auto site = folder.Site();
  const auto put = [](const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
  };
  const auto body = [this](const char* target) {
    const auto reply = Exchange(Port(), Get(target));
    return reply.status == 200 ? reply.body : "status " + std::to_string(reply.status);
  };
  const auto settle = [] {
    std::this_thread::sleep_for(hx::host::StaticFileCache::kSettleTime + 100ms);
  };
  const std::string large(hx::host::StaticFileCache::kMaxFileBytes + 1, 'x');
  put(site / "large.txt", large);
  settle();
  EXPECT_EQ(body("/style.css"), "body { color: red }\n");
  EXPECT_EQ(body("/style.css"), "body { color: red }\n");  // kept
  EXPECT_EQ(body("/large.txt"), large);                    // too large to keep: from the file
  put(site / "style.css", "body { color: tan }\n");        // the same size, the same inode
  EXPECT_EQ(body("/style.css"), "body { color: tan }\n");
  settle();
  EXPECT_EQ(body("/style.css"), "body { color: tan }\n");
  put(site / "new.css", "p {}\n");
  std::filesystem::rename(site / "new.css", site / "style.css");  // another file in its place
  EXPECT_EQ(body("/style.css"), "p {}\n");
  settle();
  EXPECT_EQ(body("/style.css"), "p {}\n");
  std::filesystem::remove(site / "style.css");
  EXPECT_EQ(body("/style.css"), "status 404");
  std::filesystem::create_symlink(site / ".." / "secret.txt", site / "style.css");
  EXPECT_EQ(body("/style.css"), "status 404");
  std::filesystem::remove(site / "style.css");
  put(site / "style.css", "body {}\n");
  EXPECT_EQ(body("/style.css"), "body {}\n");
  std::filesystem::resize_file(site / "large.txt", 3);
  EXPECT_EQ(body("/large.txt"), "xxx");
}

// A kept file's shared answer carries the instance name of the server that made it; a server
// of another name sharing the site answers with its own.
TEST_F(Server, SharedStaticAnswerCarriesEachServersInstanceName) {
  hx::host::ServerOptions options;
  options.port = 0;
  options.logErrors = false;
  options.instanceName = "second";
  hx::host::HttpServer second(
      options, [this](const hx::host::HttpRequest& request) { return site->Handle(request); });
  std::this_thread::sleep_for(hx::host::StaticFileCache::kSettleTime + 100ms);
  for (int round = 0; round < 2; ++round) {
    const auto first = Exchange(Port(), Get("/style.css"));
    const auto other = Exchange(second.Port(), Get("/style.css"));
    EXPECT_EQ(first.head.find("X-Instance"), std::string::npos);
    EXPECT_NE(other.head.find("X-Instance: second"), std::string::npos);
    EXPECT_EQ(other.body, first.body);
  }
}

TEST_F(Server, HeadAnswersWithoutBody) {
  const auto reply =
      Exchange(Port(), "HEAD /control HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(reply.status, 200);
  EXPECT_TRUE(reply.body.empty());
}

TEST_F(Server, KeepAliveServesSeveralRequestsOnOneConnection) {
  const int s = hxtest::Connect(Port());
  ASSERT_GE(s, 0);
  const std::string two =
      "GET /control?caption=1 HTTP/1.1\r\nHost: t\r\n\r\n" + Get("/control?caption=2");
  ASSERT_EQ(::send(s, two.data(), two.size(), MSG_NOSIGNAL), static_cast<ssize_t>(two.size()));
  const auto reply = hxtest::ReadReply(s);
  ::close(s);
  EXPECT_NE(reply.body.find("control[1]<100>"), std::string::npos);
  EXPECT_NE(reply.body.find("control[2]<100>"), std::string::npos);
}

// A client that sends half a request head and waits holds a connection, never the only thread.
TEST_F(Server, SlowClientDoesNotStopOthers) {
  threads = 1;
  Start();
  std::vector<int> slow;
  for (int i = 0; i < 20; ++i) {
    const int s = hxtest::Connect(Port());
    ASSERT_GE(s, 0);
    ::send(s, "GET /control HTTP/1.1\r\nHo", 25, MSG_NOSIGNAL);
    slow.push_back(s);
  }
  EXPECT_EQ(Exchange(Port(), Get("/control?caption=fast")).body, "control[fast]<100>");
  for (const int s : slow) ::close(s);
}

TEST_F(Server, IdleConnectionsAreClosed) {
  limits.idleTimeoutSeconds = 1;
  Start();
  const int s = hxtest::Connect(Port());
  ASSERT_GE(s, 0);
  ::send(s, "GET /control HTTP/1.1\r\n", 23, MSG_NOSIGNAL);
  EXPECT_TRUE(hxtest::ClosedByServer(s));  // within the ten seconds a receive waits
  ::close(s);
}

// The idle timeout restarts with every byte; the head deadline does not, so a client that trickles
// its head is closed, and meanwhile everyone else is served.
TEST_F(Server, HeadDeadlineClosesATricklingClient) {
  limits.headTimeoutSeconds = 1;
  Start();
  const auto begin = std::chrono::steady_clock::now();
  const int s = hxtest::Connect(Port());
  ASSERT_GE(s, 0);
  const std::string head = "GET /control HTTP/1.1\r\nHost: t\r\nX-Trickle: ";
  bool closed = false;
  bool othersServed = false;
  for (std::size_t sent = 0; !closed && std::chrono::steady_clock::now() - begin < 5s; ++sent) {
    const char byte = sent < head.size() ? head[sent] : 'x';
    if (::send(s, &byte, 1, MSG_NOSIGNAL) != 1) {
      closed = true;
      break;
    }
    pollfd readable{s, POLLIN, 0};
    if (::poll(&readable, 1, 200) > 0) closed = hxtest::ClosedByServer(s);
    if (sent == 2) {
      othersServed = Exchange(Port(), Get("/control?caption=b")).body == "control[b]<100>";
    }
  }
  const auto elapsed = std::chrono::steady_clock::now() - begin;
  ::close(s);
  EXPECT_TRUE(othersServed);
  EXPECT_TRUE(closed) << "still open after 5 s";
  EXPECT_GE(elapsed, 900ms) << "closed before its deadline";
}

// Each answer gives a kept-alive connection the deadline again: here the second head arrives
// after the connection's first deadline, but in time after the first answer.
TEST_F(Server, HeadDeadlineRestartsAfterEachAnswer) {
  limits.headTimeoutSeconds = 2;
  Start();
  const int s = hxtest::Connect(Port());
  ASSERT_GE(s, 0);
  std::this_thread::sleep_for(1200ms);
  const std::string first = "GET /control?caption=1 HTTP/1.1\r\nHost: t\r\n\r\n";
  ASSERT_EQ(::send(s, first.data(), first.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(first.size()));
  std::this_thread::sleep_for(1200ms);
  const std::string second = Get("/control?caption=2");
  ::send(s, second.data(), second.size(), MSG_NOSIGNAL);
  const auto reply = hxtest::ReadReply(s);
  ::close(s);
  EXPECT_NE(reply.body.find("control[1]<100>"), std::string::npos);
  EXPECT_NE(reply.body.find("control[2]<100>"), std::string::npos) << reply.body;
}

// The deadline covers the head only: a page that takes longer to answer is not cut off.
TEST_F(Server, HeadDeadlineDoesNotCoverTheAnswer) {
  limits.headTimeoutSeconds = 1;
  Start();
  const auto reply = Exchange(Port(), Get("/late"));
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "late");
}

// Beyond the total, the server accepts nothing more: a new connection waits in the listen queue
// and is served once another closes.
TEST_F(Server, ConnectionsAreCappedInTotal) {
  threads = 1;
  limits.maxConnections = 2;
  Start();
  const int a = hxtest::Connect(Port(), "127.0.0.2");
  const int b = hxtest::Connect(Port(), "127.0.0.3");
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  const int c = hxtest::Connect(Port(), "127.0.0.4");
  ASSERT_GE(c, 0);
  const std::string request = Get("/control");
  ::send(c, request.data(), request.size(), MSG_NOSIGNAL);
  pollfd waiting{c, POLLIN, 0};
  EXPECT_EQ(::poll(&waiting, 1, 300), 0) << "answered beyond the connection cap";
  ::close(a);
  EXPECT_EQ(hxtest::ReadReply(c).status, 200);
  for (const int s : {b, c}) ::close(s);
}

TEST_F(Server, ConnectionsAreCappedPerClientAddress) {
  threads = 1;
  limits.maxConnectionsPerClient = 2;
  Start();
  const int a = hxtest::Connect(Port());
  const int b = hxtest::Connect(Port());
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  const int c = hxtest::Connect(Port());
  ASSERT_GE(c, 0);
  EXPECT_TRUE(hxtest::ClosedByServer(c));
  ::close(c);
  // Another address is still served.
  const int d = hxtest::Connect(Port(), "127.0.0.2");
  ASSERT_GE(d, 0);
  const std::string request = Get("/control");
  ::send(d, request.data(), request.size(), MSG_NOSIGNAL);
  EXPECT_EQ(hxtest::ReadReply(d).status, 200);
  for (const int s : {a, b, d}) ::close(s);
}

}  // namespace
