// Forms over real sockets: the tokens a page gives and the POSTs the host refuses (403) without
// the one for their own page and browser, or from another site, each followed by a request that
// is served; and the cookies a page sets, one Set-Cookie field each, within the cookie rules.

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "form_token.h"
#include "host_context.h"
#include "http_server.h"
#include "page_script.h"
#include "raw_http.h"
#include "site.h"

namespace {

using hx::host::HostContext;
using hxtest::Exchange;
using hxtest::Get;

// A form page: the token on GET, the field it was sent on POST. `sneaky` tries to read a refused
// POST inside a pcall and act anyway; `api` takes posts without a token.
constexpr char kBookPage[] = R"(
if Request.Method == "POST" then
  Response.Write("booked ", Request.Form("day"))
else
  Response.Write(Server.FormToken())
end
)";
// The cookie is set before the refused read, so the test can check that a response field collected
// earlier is dropped too. If `pcall` could swallow the refusal, the last line would run and "acted
// anyway" would show in the body.
constexpr char kSneakyPage[] = R"(
Response.SetCookie("acted", "yes")
local ok = pcall(function() return Request.Form("day") end)
Response.Write("acted anyway ", tostring(ok))
)";
// The opt-out comes before the first look at the request. Reading `Request.Method` or
// `Request.Form` of a tokenless POST ahead of it would stop the page there.
constexpr char kApiPage[] = R"(
Server.AcceptPostsWithoutToken()
Response.Write("api ", Request.Method, " ", Request.Form("day"))
)";
// `with` is the text of a Lua expression, so `nil` gives no attributes and `{MaxAge=60}` gives a
// table. A refused first cookie raises before the second is set. The last line shows that
// `Request.Cookies` reads what the browser sent, not what this page has just set under the same
// name.
constexpr char kCookiePage[] = R"(
local attributes = load("return " .. Request.QueryString("with"))()
Response.SetCookie(Request.QueryString("name"), Request.QueryString("value"), attributes)
Response.SetCookie("second", "2")
Response.Write("read ", Request.Cookies("first"))
)";

// Each test gets its own site and running server, built by the constructor. The site must exist
// before the server, whose handler reaches it through `this`, and the server must go before the
// site and the folder do.
class Forms : public ::testing::Test {
 protected:
  Forms() {
    // The process id keeps test processes that run at the same time out of each other's folder.
    folder_ =
        std::filesystem::temp_directory_path() / ("hxhost-forms-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    std::ofstream(folder_ / "book.lua") << kBookPage;
    // The same script under a second name, so a token from `/other` differs from one of `/book` by
    // its page alone.
    std::ofstream(folder_ / "other.lua") << kBookPage;
    std::ofstream(folder_ / "sneaky.lua") << kSneakyPage;
    std::ofstream(folder_ / "api.lua") << kApiPage;
    std::ofstream(folder_ / "cookie.lua") << kCookiePage;
    hx::host::SiteOptions siteOptions;
    // The fixture keeps `forms` as well, so a test can make tokens with the site's own secret.
    siteOptions.forms = forms;
    // The cookie test looks for the script's error text in the 500 body.
    siteOptions.showErrors = true;
    siteOptions.log = [](const std::string&) {};
    site = std::make_unique<hx::host::Site>(loader, folder_, std::move(siteOptions));
    // A page in C++ has no script to stop at a read, so the flag records whether its function was
    // entered at all.
    site->Add({"/native", "Native", {}, [this](hx::host::Page& page) {
                 nativeRan = true;
                 page.Write("native");
               }});
    hx::host::ServerOptions options;
    // Port 0 lets the system pick a free port; `Port()` tells which one it was.
    options.port = 0;
    options.threads = 4;
    options.logErrors = false;
    options.trustedProxies = {"127.0.0.1"};
    options.trustedProxyHeader = "X-Forwarded-Proto";
    server = std::make_unique<hx::host::HttpServer>(
        options, [this](const hx::host::HttpRequest& request) { return site->Handle(request); });
  }
  ~Forms() override {
    // The server goes first, while the site its handler uses and the folder of the pages are still
    // there.
    server.reset();
    std::filesystem::remove_all(folder_);
  }

  std::uint16_t Port() const { return server->Port(); }

  // The browser value the host set with the page's first token, and that token.
  struct Browser {
    std::string value;
    std::string token;
  };
  // Sends no cookie, so the host has to issue one. The path must be a page that answers GET with
  // the bare token, since the whole body is taken as the token. A missing cookie is recorded as a
  // failure and gives an empty `Browser`; a fatal gtest assertion can't be used in a function that
  // returns a value.
  Browser FirstVisit(std::string_view path) {
    const auto reply = Exchange(Port(), Get(path));
    const std::string set = "Set-Cookie: hx_browser=";
    const std::size_t at = reply.head.find(set);
    EXPECT_NE(at, std::string::npos) << reply.head;
    if (at == std::string::npos) return {};
    const std::size_t start = at + set.size();
    // The value runs up to the first `;`, so `hx_browser=abc; Path=/` gives `abc`.
    return {reply.head.substr(start, reply.head.find(';', start) - start), reply.body};
  }

  // `fields` is either empty or whole header lines, each ending in CR LF, as it is pasted in
  // before the next header. The Host is fixed at `example.org:8080` whatever port the server
  // really has; the Origin cases are measured against that name and port.
  static std::string Post(std::string_view target, std::string_view body, std::string_view fields) {
    return "POST " + std::string(target) +
           " HTTP/1.1\r\nHost: example.org:8080\r\nConnection: close\r\n" + std::string(fields) +
           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
  }

  hx::host::FormSecurity forms;
  hx::Loader loader;
  std::unique_ptr<hx::host::Site> site;
  std::unique_ptr<hx::host::HttpServer> server;
  // Atomic because the page function sets it on a server thread while the test reads it on its
  // own.
  std::atomic<bool> nativeRan = false;

 private:
  std::filesystem::path folder_;
};

// The two texts tell which check refused a POST, as both answer 403.
constexpr char kStale[] = "token is missing or stale";
constexpr char kOtherSite[] = "a form from another site";

TEST_F(Forms, APostNeedsItsOwnPagesTokenForThisBrowserFromThisSite) {
  const Browser browser = FirstVisit("/book");
  // Asked for with the same browser cookie, so only the page is wrong when this token is posted to
  // `/book`.
  const std::string other =
      Exchange(Port(), Get("/other", "Cookie: hx_browser=" + browser.value + "\r\n")).body;
  const std::string cookie = "Cookie: hx_browser=" + browser.value + "\r\n";
  const auto now = std::chrono::system_clock::now();
  // Right secret, browser and page, but made three hours ago, so only its age can get it refused.
  const std::string stale =
      hx::host::MakeFormToken(forms.secret, browser.value, "/book", now - std::chrono::hours(3));
  const std::string anotherBrowsers =
      hx::host::MakeFormToken(forms.secret, hx::host::NewBrowserValue(), "/book", now);
  const std::string taken = "day=5&hx_token=" + browser.token;
  const struct {
    std::string name;
    std::string request;
    int status;
    std::string shows;
  } cases[] = {
      {"its token", Post("/book", taken, cookie), 200, "booked 5"},
      {"its token in the header",
       Post("/book", "day=6", cookie + "X-Form-Token: " + browser.token + "\r\n"), 200, "booked 6"},
      {"same origin", Post("/book", taken, cookie + "Origin: http://example.org:8080\r\n"), 200,
       "booked 5"},
      {"no token", Post("/book", "day=5", cookie), 403, kStale},
      {"an empty token", Post("/book", "day=5&hx_token=", cookie), 403, kStale},
      {"a stale token", Post("/book", "day=5&hx_token=" + stale, cookie), 403, kStale},
      {"another page's token", Post("/book", "day=5&hx_token=" + other, cookie), 403, kStale},
      {"another browser's token", Post("/book", "day=5&hx_token=" + anotherBrowsers, cookie), 403,
       kStale},
      {"no browser cookie", Post("/book", taken, ""), 403, kStale},
      {"a cross-site Origin", Post("/book", taken, cookie + "Origin: https://evil.example\r\n"),
       403, kOtherSite},
      {"another port", Post("/book", taken, cookie + "Origin: http://example.org:9090\r\n"), 403,
       kOtherSite},
      {"a cross-site fetch", Post("/book", taken, cookie + "Sec-Fetch-Site: cross-site\r\n"), 403,
       kOtherSite},
      {"a cross-site Referer", Post("/book", taken, cookie + "Referer: https://evil.example/\r\n"),
       403, kOtherSite},
      {"a C++ page", Post("/native", taken, cookie), 403, kStale},
      {"a page that catches the refusal", Post("/sneaky", "day=5", cookie), 403, kStale},
      {"an API page", Post("/api", "day=7", ""), 200, "api POST 7"},
      {"an API page, cross-site", Post("/api", "day=7", "Origin: https://evil.example\r\n"), 403,
       kOtherSite},
  };
  for (const auto& c : cases) {
    const auto reply = Exchange(Port(), c.request);
    EXPECT_EQ(reply.status, c.status) << c.name << "\n" << reply.head << reply.body;
    EXPECT_NE(reply.body.find(c.shows), std::string::npos) << c.name << "\n" << reply.body;
    if (c.status == 403) {
      // Nothing the refused page set reaches the answer.
      EXPECT_EQ(reply.head.find("Set-Cookie"), std::string::npos) << c.name;
      EXPECT_EQ(reply.body.find("acted"), std::string::npos) << c.name;
      EXPECT_EQ(reply.body.find("booked"), std::string::npos) << c.name;
    }
    // The same browser must still get the same token for the same page, so a refusal neither
    // upsets the server nor changes what the browser holds.
    EXPECT_EQ(Exchange(Port(), Get("/book", cookie)).body, browser.token) << "after " << c.name;
  }
  // The 403 alone would not show this: the function could have run and had its output thrown away.
  EXPECT_FALSE(nativeRan);
}

TEST_F(Forms, ABrowserKeepsItsCookieAndOverHttpsGetsTheHostPrefixedOne) {
  const Browser browser = FirstVisit("/book");
  EXPECT_EQ(browser.value.size(), 43u);
  const auto again = Exchange(Port(), Get("/book", "Cookie: hx_browser=" + browser.value + "\r\n"));
  // A browser that sends a well-formed value is not given a new one, which would make the tokens
  // in its open forms useless.
  EXPECT_EQ(again.head.find("Set-Cookie"), std::string::npos) << again.head;
  EXPECT_EQ(again.body, browser.token);
  // A cookie of the wrong shape is replaced, never fed to a token.
  const auto bad = Exchange(Port(), Get("/book", "Cookie: hx_browser=short\r\n"));
  EXPECT_NE(bad.head.find("Set-Cookie: hx_browser="), std::string::npos) << bad.head;
  const auto https = Exchange(Port(), Get("/book", "X-Forwarded-Proto: https\r\n"));
  // Browsers accept a `__Host-` cookie only with Secure, `Path=/` and no Domain, so the attributes
  // checked below belong to the name.
  EXPECT_NE(https.head.find("Set-Cookie: __Host-hx_browser="), std::string::npos) << https.head;
  EXPECT_NE(https.head.find("; Path=/; Secure; HttpOnly; SameSite=Lax"), std::string::npos)
      << https.head;
}

TEST_F(Forms, CookiesFollowTheRulesAndEachHasItsOwnField) {
  // The arguments go into the request target as they are, so they must already be percent-encoded:
  // `%7BMaxAge%3D60%7D` reaches the page as `{MaxAge=60}`.
  const auto Ask = [&](std::string_view name, std::string_view value, std::string_view with,
                       std::string_view fields = "") {
    return Exchange(Port(), Get("/cookie?name=" + std::string(name) +
                                    "&value=" + std::string(value) + "&with=" + std::string(with),
                                std::string(fields) + "Cookie: first=back\r\n"));
  };
  // The accepted cases also pin the defaults: `Path=/`, HttpOnly and `SameSite=Lax` unless the
  // page says otherwise, and Secure added over HTTPS or with `SameSite=None`. `__Host-id` appears
  // twice, accepted over HTTPS and refused without it.
  const struct {
    std::string name, value, with, fields;
    std::string header;  // empty: refused as the page's error
  } cases[] = {
      {"first", "1", "nil", "", "Set-Cookie: first=1; Path=/; HttpOnly; SameSite=Lax"},
      {"first", "1", "%7BMaxAge%3D60%2CPath%3D%22%2Fa%22%2CSameSite%3D%22Strict%22%7D", "",
       "Set-Cookie: first=1; Path=/a; Max-Age=60; HttpOnly; SameSite=Strict"},
      {"first", "1",
       "%7BHttpOnly%3Dfalse%2CExpires%3D%22Sun%2C%2006%20Nov%201994%2008%3A49%3A37"
       "%20GMT%22%7D",
       "", "Set-Cookie: first=1; Path=/; Expires=Sun, 06 Nov 1994 08:49:37 GMT; SameSite=Lax"},
      {"first", "1", "%7BSameSite%3D%22None%22%7D", "",
       "Set-Cookie: first=1; Path=/; Secure; HttpOnly; SameSite=None"},
      {"first", "1", "nil", "X-Forwarded-Proto: https\r\n",
       "Set-Cookie: first=1; Path=/; Secure; HttpOnly; SameSite=Lax"},
      {"__Host-id", "1", "nil", "X-Forwarded-Proto: https\r\n",
       "Set-Cookie: __Host-id=1; Path=/; Secure; HttpOnly; SameSite=Lax"},
      {"first", "a%3Bb", "nil", "", ""},         // ;
      {"first", "a%2Cb", "nil", "", ""},         // ,
      {"first", "a%20b", "nil", "", ""},         // a blank
      {"first", "a%0D%0AX%3A1", "nil", "", ""},  // CR LF
      {"fir%3Bst", "1", "nil", "", ""},
      {"__Host-id", "1", "nil", "", ""},  // not over HTTPS
      {"first", "1", "%7BPath%3D%22%2Fa%3Bb%22%7D", "", ""},
      {"first", "1", "%7BSameSite%3D%22Loose%22%7D", "", ""},
      {"first", "1", "%7BExpires%3D%22tomorrow%22%7D", "", ""},
      {"first", "1", "%7BMaxage%3D1%7D", "", ""},  // misspelt
      {"first", "1", "%7BMaxAge%3D1.5%7D", "", ""},
      {"first", "1", "%7BSecure%3D%22yes%22%7D", "", ""},
  };
  for (const auto& c : cases) {
    const auto reply = Ask(c.name, c.value, c.with, c.fields);
    const std::string what = c.name + "=" + c.value + " with " + c.with;
    if (c.header.empty()) {
      EXPECT_EQ(reply.status, 500) << what;
      EXPECT_NE(reply.body.find("Response.SetCookie: "), std::string::npos) << what << reply.body;
      // The second cookie must be missing as well, not just the refused one.
      EXPECT_EQ(reply.head.find("Set-Cookie"), std::string::npos) << what << reply.head;
    } else {
      EXPECT_EQ(reply.status, 200) << what << reply.body;
      // With the line end included the whole field has to match, so an extra attribute at its end
      // fails the test.
      EXPECT_NE(reply.head.find(c.header + "\r\n"), std::string::npos) << what << reply.head;
      EXPECT_NE(reply.head.find("Set-Cookie: second=2; "), std::string::npos) << reply.head;
      EXPECT_EQ(reply.body, "read back");
    }
    EXPECT_EQ(Ask("first", "1", "nil").status, 200) << "after " << what;
  }
}

// Whatever would show a refused POST stops the page where it stands, inside a pcall too, until
// the page takes posts without a token; a form from another site stays refused even then.
TEST(RefusedPost, StopsThePageAtWhatWouldShowIt) {
  const hx::Loader loader;
  const struct {
    std::string reads;
    hx::host::PostCheck check;
    // Whether the script calls `Server.AcceptPostsWithoutToken()` before its read.
    bool optOut;
    // Cookies and the query string give away nothing of the POST, so reading them doesn't stop the
    // page.
    bool reachesTheEnd;
  } cases[] = {
      {"Request.Method", hx::host::PostCheck::NoToken, false, false},
      {"Request.Form('a')", hx::host::PostCheck::NoToken, false, false},
      {"Request.FormValues('a')", hx::host::PostCheck::NoToken, false, false},
      {"Request.Files('a')", hx::host::PostCheck::NoToken, false, false},
      {"Request.ServerVariables('REQUEST_METHOD')", hx::host::PostCheck::NoToken, false, false},
      {"Request.ServerVariables('content_length')", hx::host::PostCheck::NoToken, false, false},
      {"Request.ServerVariables('HTTP_CONTENT_TYPE')", hx::host::PostCheck::NoToken, false, false},
      {"Request.Headers('Content-Type')", hx::host::PostCheck::NoToken, false, false},
      {"Request.Cookies('a')", hx::host::PostCheck::NoToken, false, true},
      {"Request.QueryString('a')", hx::host::PostCheck::NoToken, false, true},
      {"Request.Form('a')", hx::host::PostCheck::NoToken, true, true},
      {"Request.Method", hx::host::PostCheck::CrossSite, true, false},
      {"Request.Form('a')", hx::host::PostCheck::Taken, false, true},
  };
  for (const auto& c : cases) {
    hx::host::RequestFacts facts;
    facts.method = "POST";
    auto context = std::make_shared<HostContext>("/p", hx::host::QueryParameters{}, facts);
    // The verdict is set on the context before the script runs; no server takes part in this test.
    context->SetPostCheck(c.check);
    // With `optOut` false and `Request.Method` this gives `pcall(function() return Request.Method
    // end)` and then `Response.Write('end')`, so "end" is written only if the read did not stop
    // the script.
    const std::string source = std::string(c.optOut ? "Server.AcceptPostsWithoutToken()\n" : "") +
                               "pcall(function() return " + c.reads + " end)\n" +
                               "Response.Write('end')";
    const auto script = hx::scripting::CompileScript("p.lua", source);
    const auto outcome = hx::scripting::RunScript(*script, loader, context, {});
    // A stopped page still ends as `Done`, not as a script error, so the body has to tell the two
    // apart.
    EXPECT_EQ(outcome.status, hx::scripting::ScriptOutcome::Status::Done) << source << "\n"
                                                                          << outcome.message;
    EXPECT_EQ(context->Buffer().Body() == "end", c.reachesTheEnd) << source;
    // The refusal stands even if the page ran through: reading `Request.Cookies` without a token
    // reaches the end, yet `PostRefused()` is true. Only a taken POST, or an opt-out from a
    // missing token, clears it; `CrossSite` with an opt-out stays refused.
    EXPECT_EQ(context->PostRefused(), c.check != hx::host::PostCheck::Taken &&
                                          !(c.optOut && c.check == hx::host::PostCheck::NoToken))
        << source;
  }
}

}  // namespace
