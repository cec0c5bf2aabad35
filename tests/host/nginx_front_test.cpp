// The production front (deploy/nginx.conf) before the server, over real sockets: every request
// head that libmicrohttpd alone would frame otherwise than a client meant gets one answer from
// the proxy, and nothing of it reaches the server as a second request. nginx runs unprivileged,
// with its prefix and its copy of the configuration in a temporary folder.

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <regex>
#include <thread>

#include <gtest/gtest.h>

#include "http_server.h"
#include "processes.h"
#include "raw_http.h"
#include "site.h"

namespace {

using namespace std::chrono_literals;

class NginxFront : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto nginx = hxtest::NginxProcess::Find();
    if (nginx.empty()) GTEST_SKIP() << "nginx is not installed (tools/install-deps.sh installs it)";

    hx::host::ServerOptions options;
    options.port = 0;
    options.logErrors = false;
    options.trustedProxies = {"127.0.0.1"};  // where nginx connects from
    server_ = std::make_unique<hx::host::HttpServer>(
        options, [this](const hx::host::HttpRequest& request) {
          const std::lock_guard lock(mutex_);
          seen_.emplace_back(request.target);
          hx::host::HttpReply reply;
          reply.body = "seen from " + request.remoteAddress;
          if (request.form) {
            for (const auto& field : request.form->fields) {
              reply.body += " " + field.name + ":" + std::to_string(field.value.size());
            }
          }
          return reply;
        });
    port_ = hxtest::FreePort();
    const std::string configuration =
        hxtest::NginxConfiguration(HX_NGINX_CONFIG, port_, {server_->Port()});
    ASSERT_FALSE(configuration.empty()) << "deploy/nginx.conf lacks the lines a test rewrites";
    nginx_ = std::make_unique<hxtest::NginxProcess>(nginx, configuration, port_);
    ASSERT_TRUE(nginx_->Listening()) << "nginx does not listen";
  }

  void TearDown() override {
    nginx_.reset();
    server_.reset();
  }

  std::size_t Logged() const { return nginx_->Logged(); }

  std::vector<std::string> Seen() {
    const std::lock_guard lock(mutex_);
    return seen_;
  }

  std::uint16_t port_ = 0;

 private:
  std::unique_ptr<hx::host::HttpServer> server_;
  std::mutex mutex_;
  std::vector<std::string> seen_;
  std::unique_ptr<hxtest::NginxProcess> nginx_;
};

// The answers on one connection; neither the server's body here nor nginx's error pages hold
// the text.
std::size_t StatusLines(const hxtest::RawReply& reply) {
  const std::string all = reply.head + "\r\n\r\n" + reply.body;
  std::size_t count = 0;
  for (auto at = all.find("HTTP/1.1 "); at != std::string::npos;
       at = all.find("HTTP/1.1 ", at + 1)) {
    ++count;
  }
  return count;
}

TEST_F(NginxFront, EachRequestTheProxySawGetsOneAnswerAndNoneIsSmuggled) {
  // 35 bytes, the length the doubled Content-Length announces.
  const std::string smuggled = "GET /smuggled HTTP/1.1\r\nHost: t\r\n\r\n";
  const std::string last = "GET /last HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n";
  const auto head = [](std::string_view target, std::string_view fields) {
    return "GET " + std::string(target) + " HTTP/1.1\r\nHost: t\r\n" + std::string(fields) + "\r\n";
  };
  const struct {
    const char* what;
    std::string request;
  } cases[] = {
      {"two lengths", head("/a", "Content-Length: 0\r\nContent-Length: 35\r\n") + smuggled + last},
      {"two lengths, one blank-padded",
       head("/a", "Content-Length: 0\r\nContent-Length : 35\r\n") + smuggled + last},
      {"empty header name", head("/a", ": value\r\n") + smuggled + last},
      {"empty name ending the head early",
       "GET /a HTTP/1.1\r\nHost: t\r\n: x\r\n" + smuggled + last},
      {"blank before the colon",
       head("/a", "Transfer-Encoding : chunked\r\n") + "0\r\n\r\n" + smuggled + last},
      {"folded transfer coding",
       head("/a", "X-A: 1\r\n Transfer-Encoding: chunked\r\n") + "0\r\n\r\n" + smuggled + last},
      {"transfer coding folded onto its value",
       head("/a", "Transfer-Encoding:\r\n chunked\r\n") + "0\r\n\r\n" + smuggled + last},
      {"chunked body",
       head("/a", "Transfer-Encoding: chunked\r\n") + "23\r\n" + smuggled + "\r\n0\r\n\r\n" + last},
      {"length and chunked", head("/a", "Content-Length: 35\r\nTransfer-Encoding: chunked\r\n") +
                                 "0\r\n\r\n" + smuggled + last},
      {"NUL in the path", head(std::string("/style.css\0/../x", 16), "") + last},
      {"NUL in the query", head(std::string("/?sNode=a\0%zz", 13), "") + last},
      {"NUL in a header", head("/a", std::string("X-A: 1\0", 7) + "\r\n") + smuggled + last},
      {"bad length", head("/a", "Content-Length: x\r\n") + smuggled + last},
      {"HTTP/1.1 without Host", "GET /a HTTP/1.1\r\n\r\n" + smuggled + last},
      {"two requests in a row, as they should be", head("/one", "") + last},
      {"a body on a page request", head("/a", "Content-Length: 5\r\n") + "hello" + last},
  };
  for (const auto& c : cases) {
    const std::size_t before = Logged();
    const auto reply = hxtest::Exchange(port_, c.request);
    // nginx logs a request once it is done with it, which may be just after it closed.
    std::this_thread::sleep_for(100ms);
    const std::size_t logged = Logged() - before;
    EXPECT_GE(StatusLines(reply), 1u) << c.what;
    EXPECT_EQ(StatusLines(reply), logged) << c.what << ":\n" << reply.head;
  }
  const auto seen = Seen();
  for (const auto& target : seen) EXPECT_EQ(target.find("smuggled"), std::string::npos) << target;
  // The requests framed as they should be did reach the server.
  EXPECT_NE(std::find(seen.begin(), seen.end(), "/one"), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), "/last"), seen.end());
}

// A form passes the front whole up to the host's own body limit, and the host, trusting the
// front, sees the client's address as the front reports it, never one the client made up.
TEST_F(NginxFront, AFormPassesWithTheClientsAddress) {
  const std::string body = "a=" + std::string(100000, 'x') + "&b=1";
  const std::string request =
      "POST /form HTTP/1.1\r\nHost: t\r\nConnection: close\r\nX-Forwarded-For: 192.0.2.66\r\n"
      "X-Request-Id: chosen-by-client\r\nContent-Type: "
      "application/x-www-form-urlencoded\r\nContent-Length: " +
      std::to_string(body.size()) + "\r\n\r\n" + body;
  const int socket = hxtest::Connect(port_, "127.0.0.3");
  ASSERT_GE(socket, 0);
  ASSERT_EQ(::send(socket, request.data(), request.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(request.size()));
  const auto reply = hxtest::ReadReply(socket);
  ::close(socket);
  EXPECT_EQ(reply.status, 200) << reply.head;
  EXPECT_EQ(reply.body, "seen from 127.0.0.3 a:100000 b:1");
  // The request's id is nginx's own, not the one the client sent.
  EXPECT_TRUE(std::regex_search(reply.head, std::regex("\r\nX-Request-Id: [0-9a-f]{32}(\r\n|$)")))
      << reply.head;
}

// The metrics path is the monitoring system's: the front refuses it, whatever the spelling nginx
// normalises to it, and the server never sees the request.
TEST_F(NginxFront, TheMetricsPathIsDeniedToClients) {
  for (const char* target : {"/metrics", "/metrics?x=1", "/%6Detrics", "//metrics", "/./metrics"}) {
    EXPECT_EQ(hxtest::Exchange(port_, hxtest::Get(target)).status, 403) << target;
  }
  EXPECT_EQ(hxtest::Exchange(port_, hxtest::Get("/health")).status, 200);
  for (const auto& target : Seen()) EXPECT_EQ(target.find("etrics"), std::string::npos) << target;
}

// A site behind the front, as the systemd unit runs it: the front's word on the scheme believed.
class NginxFrontSite : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto nginx = hxtest::NginxProcess::Find();
    if (nginx.empty()) GTEST_SKIP() << "nginx is not installed (tools/install-deps.sh installs it)";
    folder_ = std::filesystem::temp_directory_path() /
              ("hxhost-front-site-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    std::ofstream(folder_ / "book.lua") << R"(
if Request.Method == "POST" then
  Response.Write("booked ", Request.Form("day"))
else
  Response.Write(Server.FormToken())
end
)";
    site_ = std::make_unique<hx::host::Site>(loader_, folder_);
    hx::host::ServerOptions options;
    options.port = 0;
    options.logErrors = false;
    options.trustedProxies = {"127.0.0.1"};
    options.trustedProxyHeader = "X-Forwarded-Proto";
    server_ = std::make_unique<hx::host::HttpServer>(
        options, [this](const hx::host::HttpRequest& request) { return site_->Handle(request); });
    port_ = hxtest::FreePort();
    const std::string configuration =
        hxtest::NginxConfiguration(HX_NGINX_CONFIG, port_, {server_->Port()});
    ASSERT_FALSE(configuration.empty()) << "deploy/nginx.conf lacks the lines a test rewrites";
    nginx_ = std::make_unique<hxtest::NginxProcess>(nginx, configuration, port_);
    ASSERT_TRUE(nginx_->Listening()) << "nginx does not listen";
  }

  void TearDown() override {
    nginx_.reset();
    server_.reset();
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }

  // This front's own origin, port and all, as a browser names it.
  std::string Origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

  std::string Post(std::string_view body, std::string_view fields) const {
    return "POST /book HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
           "\r\nConnection: close\r\n" + std::string(fields) +
           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
  }

  std::uint16_t port_ = 0;

 private:
  std::filesystem::path folder_;
  hx::Loader loader_;
  std::unique_ptr<hx::host::Site> site_;
  std::unique_ptr<hx::host::HttpServer> server_;
  std::unique_ptr<hxtest::NginxProcess> nginx_;
};

// Through the front a form with its token posts from the front's own origin (whose port the
// front passes on in Host), a cross-site one is refused, and a client's own X-Forwarded-Proto
// is replaced by the scheme it really came by.
TEST_F(NginxFrontSite, AFormWithItsTokenPostsAndOneFromAnotherSiteIsRefused) {
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n";
  const auto first =
      hxtest::Exchange(port_, "GET /book HTTP/1.1\r\n" + host +
                                  "Connection: close\r\nX-Forwarded-Proto: https\r\n\r\n");
  ASSERT_EQ(first.status, 200) << first.head;
  const std::string set = "Set-Cookie: hx_browser=";
  const std::size_t at = first.head.find(set);
  ASSERT_NE(at, std::string::npos) << first.head;  // not __Host-: the request came over HTTP
  EXPECT_EQ(first.head.find("Secure"), std::string::npos) << first.head;
  const std::size_t start = at + set.size();
  const std::string cookie =
      "Cookie: hx_browser=" + first.head.substr(start, first.head.find(';', start) - start) +
      "\r\n";
  const std::string form = "day=9&hx_token=" + first.body;

  const auto taken = hxtest::Exchange(port_, Post(form, cookie + "Origin: " + Origin() + "\r\n"));
  EXPECT_EQ(taken.status, 200) << taken.head << taken.body;
  EXPECT_EQ(taken.body, "booked 9");
  const auto crossSite =
      hxtest::Exchange(port_, Post(form, cookie + "Origin: https://evil.example\r\n"));
  EXPECT_EQ(crossSite.status, 403);
  EXPECT_NE(crossSite.body.find("a form from another site"), std::string::npos) << crossSite.body;
  const auto noToken = hxtest::Exchange(port_, Post("day=9", cookie));
  EXPECT_EQ(noToken.status, 403);
}

}  // namespace
