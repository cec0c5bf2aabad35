// What a page reads of a request over real sockets (method, form, files, cookies, header fields,
// server variables, the client behind a trusted front), and the refusals of bodies beyond the
// limits, each followed by a request that is served.

#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "http_server.h"
#include "raw_http.h"
#include "site.h"

namespace {

using hxtest::Exchange;
using hxtest::Get;
using namespace std::chrono_literals;

// Every value the page reads, one per line. It takes posts without a form token, as an API
// endpoint does: the token's own refusals are form_check_test's.
constexpr char kEchoPage[] = R"(
Server.AcceptPostsWithoutToken()
Response.Write("method=", Request.Method, "\n")
Response.Write("a=", Request.Form("A"), "\n")
Response.Write("values=", table.concat(Request.FormValues("a"), "|"), "\n")
local file = Request.Files("up")
if file then
  Response.Write("file=", file.name, "|", file.type, "|", file.size, "|", file.contents, "\n")
end
Response.Write("second=", tostring(Request.Files("up", 2) and Request.Files("up", 2).name), "\n")
Response.Write("cookie=", Request.Cookies("c"), "\n")
Response.Write("header=", Request.Headers("x-DASHED-name"), "\n")
for _, name in ipairs{"REQUEST_METHOD", "QUERY_STRING", "PATH_INFO", "URL", "REMOTE_ADDR",
                      "SERVER_NAME", "HTTPS", "HTTP_X_DASHED_NAME", "HTTP_X_UNDER_NAME",
                      "CONTENT_LENGTH"} do
  Response.Write(name, "=", Request.ServerVariables(name), "\n")
end
)";

class Requests : public ::testing::Test {
 protected:
  Requests() {
    folder_ =
        std::filesystem::temp_directory_path() / ("hxhost-request-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    std::ofstream(folder_ / "echo.lua") << kEchoPage;
    std::ofstream(folder_ / "style.css") << "p {}\n";
    std::ofstream(folder_ / "logs.lua") << "local n = 1\nServer.Log('warning', 'seen')\n";
    // Keeps a copy of the file's contents per read: past the page's memory, the page fails.
    std::ofstream(folder_ / "copies.lua") << R"(
Server.AcceptPostsWithoutToken()
local kept = {}
for i = 1, tonumber(Request.Form("n")) do kept[i] = Request.Files("up").contents end
Response.Write(#kept)
)";
    limits.maxBody = 2000;
    limits.maxFormFields = 8;
    limits.maxFormFiles = 2;
    limits.bodyTimeoutSeconds = 1;
    limits.maxBufferedBodies = 5000;
  }
  ~Requests() override {
    server.reset();
    std::filesystem::remove_all(folder_);
  }

  void Start(hx::host::SiteOptions siteOptions = {}) {
    site = std::make_unique<hx::host::Site>(loader, folder_, std::move(siteOptions));
    hx::host::ServerOptions options;
    options.port = 0;
    options.threads = 8;
    options.limits = limits;
    options.logErrors = false;
    options.trustedProxies = {"127.0.0.2"};
    options.trustedProxyHeader = "X-Forwarded-Proto";
    server = std::make_unique<hx::host::HttpServer>(
        options, [this](const hx::host::HttpRequest& request) { return site->Handle(request); });
  }

  std::uint16_t Port() const { return server->Port(); }
  const std::filesystem::path& Folder() const { return folder_; }

  // A request after a refusal is served as ever.
  void ExpectServed() { EXPECT_EQ(Exchange(Port(), Post("a=next")).status, 200); }

  static std::string Post(std::string_view body,
                          std::string_view type = "application/x-www-form-urlencoded",
                          std::string_view fields = "", std::string_view target = "/echo?q=1") {
    return "POST " + std::string(target) +
           " HTTP/1.1\r\nHost: example.org:8080\r\nConnection: close\r\n" + std::string(fields) +
           "Content-Type: " + std::string(type) +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
  }

  static std::string Multipart(const std::vector<std::string>& parts, bool closed = true) {
    std::string body;
    for (const auto& part : parts)
      body += "--XX\r\nContent-Disposition: form-data; " + part + "\r\n";
    return closed ? body + "--XX--\r\n" : body;
  }

  hx::host::Limits limits;
  hx::Loader loader;
  std::unique_ptr<hx::host::Site> site;
  std::unique_ptr<hx::host::HttpServer> server;

 private:
  std::filesystem::path folder_;
};

constexpr char kMultipartType[] = "multipart/form-data; boundary=XX";

bool Shows(const hxtest::RawReply& reply, const std::string& line) {
  return reply.body.find(line + "\n") != std::string::npos;
}

TEST_F(Requests, FormsFilesCookiesAndHeadersReachThePage) {
  Start();
  const std::string fields =
      "Cookie: c=yum; d=2\r\nX-Dashed-Name: dash\r\nX_Dashed_Name: under\r\nX_Under_Name: u\r\n";
  const struct {
    std::string request;
    std::vector<std::string> lines;
  } cases[] = {
      {Post("a=1&b=2&A=two+words%21", "application/x-www-form-urlencoded", fields),
       {"method=POST", "a=1, two words!", "values=1|two words!", "cookie=yum", "header=dash",
        "REQUEST_METHOD=POST", "QUERY_STRING=q=1", "PATH_INFO=/echo", "URL=/echo",
        "REMOTE_ADDR=127.0.0.1", "SERVER_NAME=example.org", "HTTPS=off", "HTTP_X_DASHED_NAME=dash",
        "HTTP_X_UNDER_NAME=", "CONTENT_LENGTH=22"}},
      {Post(Multipart({"name=\"a\"\r\n\r\nhi",
                       "name=\"up\"; filename=\"n.txt\"\r\n"
                       "Content-Type: text/plain\r\n\r\nline\r\nmore",
                       "name=\"up\"; filename=\"two.bin\"\r\n\r\n\x01\x02"}),
            kMultipartType),
       {"a=hi", "file=n.txt|text/plain|10|line\r\nmore", "second=two.bin", "cookie="}},
      {Get("/echo?a=query"), {"method=GET", "a=", "values=", "second=nil", "REQUEST_METHOD=GET"}},
  };
  for (const auto& c : cases) {
    const auto reply = Exchange(Port(), c.request);
    EXPECT_EQ(reply.status, 200) << c.request;
    for (const auto& line : c.lines) EXPECT_TRUE(Shows(reply, line)) << line << "\n" << reply.body;
  }
}

// The client's address and the scheme are a front's to report only from a trusted address.
TEST_F(Requests, OnlyATrustedFrontReportsTheClientAndTheScheme) {
  Start();
  const std::string fields = "X-Forwarded-For: 10.0.0.9, 192.0.2.7\r\nX-Forwarded-Proto: https\r\n";
  const struct {
    const char* source;
    std::string fields;
    std::vector<std::string> lines;
  } cases[] = {
      {"127.0.0.2", fields, {"REMOTE_ADDR=192.0.2.7", "HTTPS=on"}},
      {"127.0.0.1", fields, {"REMOTE_ADDR=127.0.0.1", "HTTPS=off"}},
      {"127.0.0.2",
       "X-Forwarded-For: <script>\r\nX-Forwarded-Proto: http\r\n",
       {"REMOTE_ADDR=127.0.0.2", "HTTPS=off"}},
  };
  for (const auto& c : cases) {
    const int socket = hxtest::Connect(Port(), c.source);
    ASSERT_GE(socket, 0);
    const std::string request = Get("/echo", c.fields);
    ASSERT_EQ(::send(socket, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
    const auto reply = hxtest::ReadReply(socket);
    ::close(socket);
    for (const auto& line : c.lines) {
      EXPECT_TRUE(Shows(reply, line)) << c.source << " " << line << "\n" << reply.body;
    }
  }
}

// The X-Request-Id of an answer (empty when it has none).
std::string RequestIdOf(const hxtest::RawReply& reply) {
  const std::string field = "\r\nX-Request-Id: ";
  const auto start = reply.head.find(field);
  if (start == std::string::npos) return {};
  const auto from = start + field.size();
  return reply.head.substr(from, reply.head.find("\r\n", from) - from);
}

// Each request has an id, the one its answer names and its page's log lines carry: the host's own,
// or a trusted front's when of the allowed form.
TEST_F(Requests, ARequestsIdTiesItsAnswerToItsPagesLines) {
  std::mutex mutex;
  std::vector<std::string> lines;
  hx::host::SiteOptions options;
  options.pageLines = [&](hx::host::Severity severity, const std::string& line) {
    const std::lock_guard lock(mutex);
    lines.push_back(std::string(severity == hx::host::Severity::Warning ? "warning " : "other ") +
                    line);
  };
  Start(std::move(options));
  const std::regex own("[0-9a-f]{8}-[0-9a-f]+");
  const struct {
    const char* source;
    std::string fields;
    std::string id;  // empty: the host's own
  } cases[] = {
      {"127.0.0.2", "X-Request-Id: front-7:a/b=+@_.\r\n", "front-7:a/b=+@_."},
      {"127.0.0.2", "X-Request-Id: first\r\nX-Request-Id:  last \r\n", "last"},
      {"127.0.0.1", "X-Request-Id: front-7\r\n", ""},
      {"127.0.0.2", "X-Request-Id: a b<\r\n", ""},
      {"127.0.0.2", "X-Request-Id: " + std::string(65, 'a') + "\r\n", ""},
      {"127.0.0.2", "", ""},
  };
  std::set<std::string> seen;
  for (const auto& c : cases) {
    const int socket = hxtest::Connect(Port(), c.source);
    ASSERT_GE(socket, 0);
    const std::string request = Get("/logs", c.fields);
    ASSERT_EQ(::send(socket, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
    const auto reply = hxtest::ReadReply(socket);
    ::close(socket);
    ASSERT_EQ(reply.status, 200) << reply.body;
    const std::string id = RequestIdOf(reply);
    if (c.id.empty()) {
      EXPECT_TRUE(std::regex_match(id, own)) << id;
      EXPECT_TRUE(seen.insert(id).second) << "ids differ: " << id;
    } else {
      EXPECT_EQ(id, c.id);
    }
    const std::lock_guard lock(mutex);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "warning page logs.lua:2 request " + id + ": seen") << c.fields;
    lines.clear();
  }
  // A static file's answer may be shared by many requests: it names none.
  EXPECT_EQ(RequestIdOf(Exchange(Port(), Get("/style.css"))), "");
  // A page cannot set the header itself.
  std::ofstream(Folder() / "sets.lua") << "Response.AddHeader('x-request-id', 'mine')";
  EXPECT_EQ(Exchange(Port(), Get("/sets")).status, 500);
}

TEST_F(Requests, BodiesBeyondTheLimitsAreRefusedAndTheNextRequestServed) {
  Start();
  std::string manyFields;
  for (int i = 0; i < 9; ++i) manyFields += "f" + std::to_string(i) + "=1&";
  const std::vector<std::string> nineParts(9, "name=\"p\"\r\n\r\nv");
  const std::vector<std::string> threeFiles(3, "name=\"up\"; filename=\"f\"\r\n\r\nv");
  const struct {
    std::string request;
    int status;
  } cases[] = {
      {Post(std::string(2001, 'a')), 413},
      {Post("a=1", "application/x-www-form-urlencoded", "Content-Length: 3\r\n"), 400},
      {Post(manyFields), 413},
      {Post(Multipart(nineParts), kMultipartType), 413},
      {Post(Multipart(threeFiles), kMultipartType), 413},
      {Post(Multipart({"name=\"a\"\r\n\r\nhi"}, false), kMultipartType), 400},
      {Post("a=%C3%28"), 400},
      {Get("/echo", "Content-Length: 3\r\n") + "a=1", 413},
      {"PUT /echo HTTP/1.1\r\nHost: t\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", 405},
      {"POST /style.css HTTP/1.1\r\nHost: t\r\nContent-Length: 3\r\nConnection: close\r\n\r\na=1",
       405},
  };
  for (const auto& c : cases) {
    const auto reply = Exchange(Port(), c.request);
    EXPECT_EQ(reply.status, c.status) << c.request.substr(0, 200);
    ExpectServed();
  }
  // At the limits, a form is taken.
  std::string eightFields;
  for (int i = 0; i < 8; ++i) eightFields += "a=" + std::to_string(i) + "&";
  EXPECT_EQ(Exchange(Port(), Post(eightFields)).status, 200);
  EXPECT_EQ(Exchange(Port(), Post("a=" + std::string(1998, 'x'))).status, 200);
}

TEST_F(Requests, ABodyThatStallsGets408AndItsConnectionClosed) {
  Start();
  const int socket = hxtest::Connect(Port());
  ASSERT_GE(socket, 0);
  const std::string request = Post("a=1&b=2").substr(0, Post("a=1&b=2").size() - 3);
  ASSERT_GT(::send(socket, request.data(), request.size(), MSG_NOSIGNAL), 0);
  const auto reply = hxtest::ReadReply(socket);  // the server closes: no hang
  ::close(socket);
  EXPECT_EQ(reply.status, 408);
  EXPECT_NE(reply.head.find("Connection: close"), std::string::npos);
  EXPECT_NE(reply.body.find("408 Request Timeout"), std::string::npos);
  ExpectServed();
}

// Slow bodies hold their announced bytes while they come: one more than the cap holds is turned
// away at once, and once they are in, the bytes are free again.
TEST_F(Requests, SlowBodiesBeyondTheTotalCapGet503) {
  limits.bodyTimeoutSeconds = 30;
  Start();
  const std::string body = "a=" + std::string(1998, 'x');
  const std::string slow =
      Post(body, "application/x-www-form-urlencoded", "Expect: 100-continue\r\n");
  const std::string head = slow.substr(0, slow.size() - body.size());
  std::vector<int> sockets;
  for (int i = 0; i < 2; ++i) {  // 4000 of the 5000 bytes
    const int socket = hxtest::Connect(Port());
    ASSERT_GE(socket, 0);
    sockets.push_back(socket);
    ASSERT_GT(::send(socket, head.data(), head.size(), MSG_NOSIGNAL), 0);
    // 100 Continue comes once the server has taken the body's bytes.
    char line[25] = {};
    ASSERT_EQ(::recv(socket, line, sizeof line, MSG_WAITALL), 25);
    EXPECT_EQ(std::string_view(line, 12), "HTTP/1.1 100");
    ASSERT_GT(::send(socket, body.data(), body.size() - 100, MSG_NOSIGNAL), 0);
  }
  EXPECT_EQ(Exchange(Port(), Post(body)).status, 503);
  EXPECT_EQ(Exchange(Port(), Post("a=small")).status, 200);  // 1000 bytes are left
  for (const int socket : sockets) {
    ASSERT_GT(::send(socket, body.data() + body.size() - 100, 100, MSG_NOSIGNAL), 0);
    EXPECT_EQ(hxtest::ReadReply(socket).status, 200);
    ::close(socket);
  }
  EXPECT_EQ(Exchange(Port(), Post(body)).status, 200);
}

// An upload's contents reach the page as Lua strings, which count against the page's memory like
// any other: a page that keeps too many copies fails alone, and the host serves on.
TEST_F(Requests, UploadsCountAgainstThePagesMemory) {
  limits.maxBody = 300000;
  limits.maxBufferedBodies = 1000000;
  hx::host::SiteOptions siteOptions;
  siteOptions.scriptLimits.memory = 4 << 20;
  Start(siteOptions);
  const auto upload = [](int copies) {
    return Post(Multipart({"name=\"n\"\r\n\r\n" + std::to_string(copies),
                           "name=\"up\"; filename=\"big\"\r\n\r\n" + std::string(250000, 'u')}),
                kMultipartType, "", "/copies");
  };
  const auto few = Exchange(Port(), upload(4));
  EXPECT_EQ(few.status, 200);
  EXPECT_EQ(few.body, "4");
  EXPECT_EQ(Exchange(Port(), upload(40)).status, 500);
  ExpectServed();
}

}  // namespace
