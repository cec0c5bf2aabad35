// A page's answer over real sockets: the status, content type and headers it sets, its
// redirects, Response.End, and the site's own error pages. Every refusal is the page's error:
// no header it asked for reaches the answer, the answer is not split, and the next request on
// the same connection is served.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "processes.h"
#include "raw_http.h"

namespace {

// A site folder of its own under /tmp, removed with everything in it.
class SiteFolder {
 public:
  // mkdtemp writes the generated name over the six X characters, so the template has to be a
  // writable array and not a pointer to a literal. The path is taken only on success.
  SiteFolder() {
    char name[] = "/tmp/hxhost-answer-XXXXXX";
    if (::mkdtemp(name)) path_ = name;
  }
  // Pass this class by reference: a copy would remove the same folder when it ends. The tests
  // declare it before the Host, so the host object is destroyed first and the folder after it.
  ~SiteFolder() { std::filesystem::remove_all(path_); }
  // Opening the stream truncates, so adding a name again replaces that file. The temporary stream
  // is closed at the end of the statement, so the text is written out before a host started
  // afterwards reads it.
  void Add(const std::string& name, const std::string& text) const {
    std::ofstream(path_ / name) << text;
  }
  std::string Path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// A host process serving one site folder, with any further options appended to the command line.
class Host : public hxtest::HostProcess {
 public:
  explicit Host(const SiteFolder& site, std::vector<std::string> more = {})
      : HostProcess(HX_HOST_PROGRAM, Arguments(site, std::move(more))) {}

 private:
  // Static because it runs to build the base class's argument, before the object itself exists.
  static std::vector<std::string> Arguments(const SiteFolder& site, std::vector<std::string> more) {
    std::vector<std::string> arguments = {"--site", site.Path(), "--threads", "2"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
  }
};

// A query value with every byte escaped, so that CR, LF and NUL reach the page as they are.
std::string Escaped(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  for (const char c : text) {
    // Every byte becomes three characters, even harmless ones: CR turns into %0D and the letter A
    // into %41.
    escaped += '%';
    // The cast matters where char is signed: 0xC3 would be negative and index outside the digits.
    // As unsigned it is 195, whose halves 12 and 3 give C3.
    escaped += kHex[static_cast<unsigned char>(c) >> 4];
    escaped += kHex[static_cast<unsigned char>(c) & 15];
  }
  return escaped;
}

// Two answers read from one connection: the request's, then that of a plain page asked for
// right behind it on the same connection.
struct TwoAnswers {
  std::string first;   // head and body
  std::string second;  // head and body
  // Two when nothing was split; a third means that text from the page was sent as an answer of its
  // own.
  std::size_t statusLines = 0;
};

// Sends both requests in one write-up, the second right behind the first, so a broken length or a
// closed connection in the first answer shows up as a missing or garbled second one. The target
// goes into the request line unchanged, so callers must escape it first.
TwoAnswers AskThenAskAgain(std::uint16_t port, const std::string& target) {
  const std::string request =
      "GET " + target + " HTTP/1.1\r\nHost: test\r\n\r\n" + hxtest::Get("/plain");
  const hxtest::RawReply reply = hxtest::Exchange(port, request);
  // The reply comes apart at the first blank line. Putting it back restores the stream, with the
  // second answer lying inside what was called the body.
  const std::string all = reply.head + "\r\n\r\n" + reply.body;
  TwoAnswers answers;
  // Counts the marker anywhere, bodies included. A header value of a, a blank line and HTTP/1.1
  // 200 OK would raise the count to 3 if it got through.
  for (std::size_t at = all.find("HTTP/1.1 "); at != std::string::npos;
       at = all.find("HTTP/1.1 ", at + 1)) {
    answers.statusLines += 1;
  }
  // Starting at 1 skips the first answer's own status line at position 0. If there is no second
  // one, substr takes everything and the second answer stays empty.
  const std::size_t second = all.find("HTTP/1.1 ", 1);
  answers.first = all.substr(0, second);
  if (second != std::string::npos) answers.second = all.substr(second);
  return answers;
}

// The head of an answer, lines in letter case as sent.
std::string HeadOf(const std::string& answer) {
  // The 2 keeps the line end of the last header, so searches for a whole line work on that one
  // too. Without a blank line the sum wraps round to 1, and the single character left fails the
  // status check.
  return answer.substr(0, answer.find("\r\n\r\n") + 2);
}

// The whole body of the follow-up page. Tests look for it directly after a blank line, which
// proves that the second answer's head ended where it should.
constexpr char kPlain[] = "Response.Write('served')";

// One page takes its status from the query and writes back what it reads from Response, so a
// single request checks both the head sent and the values the page sees.
TEST(PageAnswer, StatusContentTypeAndHeadersReachTheAnswer) {
  SiteFolder site;
  site.Add("plain.lua", kPlain);
  site.Add("status.lua",
           "Response.Status = Request.QueryString('s')\n"
           "Response.ContentType = 'text/plain; charset=utf-8'\n"
           "Response.AddHeader('X-Frame-Options', 'DENY')\n"
           "Response.AddHeader('Cache-Control', 'max-age=60')\n"
           "Response.Write('status ', Response.Status, ' as ', Response.ContentType)");
  Host host(site);
  // Port 0 means the host did not come up; nothing below could work, so the test stops and prints
  // the host's errors.
  ASSERT_NE(host.Port(), 0) << host.Errors();

  // The plus signs arrive as spaces, so the page sets the status to 404 Made Up. Only the number
  // is used: the answer carries the standard words Not Found, and reading the status back gives
  // 404.
  const auto notFound = hxtest::Exchange(host.Port(), hxtest::Get("/status?s=404+Made+Up"));
  EXPECT_EQ(notFound.head.substr(0, 22), "HTTP/1.1 404 Not Found") << notFound.head;
  EXPECT_NE(notFound.head.find("\r\nContent-Type: text/plain; charset=utf-8\r\n"),
            std::string::npos)
      << notFound.head;
  EXPECT_NE(notFound.head.find("\r\nX-Frame-Options: DENY"), std::string::npos);
  // The page's caching replaces the host's default.
  EXPECT_NE(notFound.head.find("\r\nCache-Control: max-age=60"), std::string::npos);
  EXPECT_EQ(notFound.head.find("no-store"), std::string::npos) << notFound.head;
  EXPECT_EQ(notFound.body, "status 404 as text/plain; charset=utf-8");

  EXPECT_EQ(hxtest::Exchange(host.Port(), hxtest::Get("/status?s=201")).status, 201);
  // No body for these two, though the page wrote one.
  for (const char* status : {"204", "304"}) {
    const auto empty =
        hxtest::Exchange(host.Port(), hxtest::Get(std::string("/status?s=") + status));
    EXPECT_EQ(empty.status, std::stoi(status));
    EXPECT_EQ(empty.body, "") << status;
  }
  // 199 and 600 lie just outside 200 to 599. The last value decodes to 404, a line break and a
  // header line; it is refused as a whole, although 404 followed by plain words was accepted
  // above.
  for (const char* refused : {"199", "600", "abc", "2000", "%34%30%34%0D%0AX-Injected:%201"}) {
    const auto answers = AskThenAskAgain(host.Port(), std::string("/status?s=") + refused);
    EXPECT_EQ(answers.first.substr(0, 12), "HTTP/1.1 500") << refused;
    EXPECT_EQ(answers.first.find("X-Injected"), std::string::npos) << answers.first;
    EXPECT_EQ(answers.statusLines, 2u) << refused;
    EXPECT_NE(answers.second.find("\r\n\r\nserved"), std::string::npos) << refused;
  }
}

// The rows try line breaks and NUL in names and values, then headers that a page may not set
// through AddHeader, such as the framing ones in either letter case and those that have a call of
// their own. Each must end as a 500 with the connection still usable.
TEST(PageAnswer, RefusedHeadersAreThePagesErrorWithNoSplitAndNoSecondHeader) {
  SiteFolder site;
  site.Add("plain.lua", kPlain);
  site.Add("header.lua",
           "Response.AddHeader(Request.QueryString('n'), Request.QueryString('v'))\n"
           "Response.Write('taken')");
  site.Add("type.lua", "Response.ContentType = Request.QueryString('v')\nResponse.Write('x')");
  Host host(site);
  ASSERT_NE(host.Port(), 0) << host.Errors();

  // The fields are std::string and the rows with a NUL give their length, since a plain literal
  // would end at the NUL and test a harmless name.
  const struct {
    std::string name;
    std::string value;
  } cases[] = {
      {"X-A\rX-Injected", "1"},
      {"X-A\nX-Injected", "1"},
      {"X-A\r\nX-Injected", "1"},
      {std::string("X-A\0X-Injected", 14), "1"},
      {"X-A", "a\rX-Injected: 1"},
      {"X-A", "a\nX-Injected: 1"},
      {"X-A", "a\r\nX-Injected: 1"},
      {"X-A", "a\r\n\r\nHTTP/1.1 200 OK\r\nX-Injected: 1"},
      {"X-A", std::string("a\0X-Injected: 1", 15)},
      {"Content-Length", "0"},
      {"content-length", "0"},
      {"Transfer-Encoding", "chunked"},
      {"Connection", "close"},
      {"Keep-Alive", "timeout=1"},
      {"Upgrade", "websocket"},
      {"TE", "trailers"},
      {"Trailer", "X-Injected"},
      {"Proxy-Connection", "close"},
      {"Proxy-Authenticate", "Basic"},
      {"Date", "Thu, 01 Jan 1970 00:00:00 GMT"},
      {"Set-Cookie", "session=1"},
      {"Location", "//evil.example/"},
      {"Content-Type", "text/plain"},
  };
  for (const auto& c : cases) {
    const std::string target = "/header?n=" + Escaped(c.name) + "&v=" + Escaped(c.value);
    const auto answers = AskThenAskAgain(host.Port(), target);
    const std::string head = HeadOf(answers.first);
    const std::string shown = c.name + ": " + c.value;
    EXPECT_EQ(head.substr(0, 12), "HTTP/1.1 500") << shown << "\n" << head;
    EXPECT_EQ(answers.first.find("X-Injected"), std::string::npos) << answers.first;
    // AddHeader must raise the error at once; if it only dropped the header, the page would go on
    // and write this word.
    EXPECT_EQ(answers.first.find("taken"), std::string::npos) << shown;
    // The host's own framing stands alone: one length, no coding, the connection kept.
    EXPECT_EQ(head.find("Content-Length:"), head.rfind("Content-Length:")) << head;
    EXPECT_EQ(head.find("Transfer-Encoding"), std::string::npos) << head;
    // Looks for the exact pair the page asked for. The host may send a header of the same name,
    // such as Content-Length, but not with the page's value.
    EXPECT_EQ(head.find("\r\n" + c.name + ": " + c.value), std::string::npos) << head;
    EXPECT_EQ(answers.statusLines, 2u) << shown;
    EXPECT_NE(answers.second.find("\r\n\r\nserved"), std::string::npos) << shown;
  }
  // The content type is a second way into the head and gets the same line break and NUL attempts.
  // Plain text is refused as well, for it has no slash and subtype.
  for (const std::string& type :
       {std::string("text/plain\r\nX-Injected: 1"), std::string("text/plain\nX-Injected: 1"),
        std::string("text/plain\0X-Injected: 1", 25), std::string("text")}) {
    const auto answers = AskThenAskAgain(host.Port(), "/type?v=" + Escaped(type));
    EXPECT_EQ(answers.first.substr(0, 12), "HTTP/1.1 500") << type;
    EXPECT_EQ(answers.first.find("X-Injected"), std::string::npos) << answers.first;
    EXPECT_EQ(answers.statusLines, 2u) << type;
    EXPECT_NE(answers.second.find("\r\n\r\nserved"), std::string::npos) << type;
  }
}

// go.lua allows no other site, while out.lua passes a list with one allowed origin. The writes
// around the redirect in go.lua show that output made before it is dropped and that the page does
// not run on after it.
TEST(PageAnswer, RedirectsGoOnlyToThisSiteOrAnOriginThePageAllows) {
  SiteFolder site;
  site.Add("plain.lua", kPlain);
  site.Add("go.lua",
           "Response.Write('before')\n"
           "Response.Redirect(Request.QueryString('to'))\n"
           "Response.Write('after')");
  site.Add("out.lua", "Response.Redirect(Request.QueryString('to'), {'https://docs.example.org'})");
  Host host(site);
  ASSERT_NE(host.Port(), 0) << host.Errors();

  for (const std::string taken : {"/", "/plain", "/a/b?c=d"}) {
    const auto reply = hxtest::Exchange(host.Port(), hxtest::Get("/go?to=" + Escaped(taken)));
    EXPECT_EQ(reply.status, 302) << taken;
    // The line end after the target is part of the search, so anything added to the address would
    // fail it.
    EXPECT_NE(reply.head.find("\r\nLocation: " + taken + "\r\n"), std::string::npos) << reply.head;
    EXPECT_EQ(reply.body, "") << taken;  // neither what came before nor after
  }
  // Bytes outside ASCII go out percent-encoded: a Location field is a URI.
  const auto unicode =
      hxtest::Exchange(host.Port(), hxtest::Get("/go?to=" + Escaped("/caf\xC3\xA9/\xE2\x80\xAE")));
  // Each UTF-8 byte is escaped by itself: the accented letter is the two bytes C3 A9, and the
  // second segment is one character of three bytes.
  EXPECT_EQ(unicode.status, 302);
  EXPECT_NE(unicode.head.find("\r\nLocation: /caf%C3%A9/%E2%80%AE\r\n"), std::string::npos)
      << unicode.head;
  // One leading slash is not enough. Browsers read a second slash or a backslash after it as the
  // start of a host name, and they drop tabs, which turns slash, tab, slash into two slashes. The
  // row with %09 reaches the page as those three characters, because Escaped also escapes the
  // percent sign; the next row holds a real tab.
  const std::string refused[] = {
      "//evil",
      "/\\evil",
      "\\\\/evil",
      "/%09/evil",
      "/\t/evil",
      "https:evil",
      "javascript:alert(1)",
      "https://evil.example/",
      "/x\rLocation: //evil",
      "/x\nLocation: //evil",
      "/x\r\nLocation: //evil",
      std::string("/x\0//evil", 9),
  };
  for (const auto& target : refused) {
    const auto answers = AskThenAskAgain(host.Port(), "/go?to=" + Escaped(target));
    EXPECT_EQ(answers.first.substr(0, 12), "HTTP/1.1 500") << target;
    EXPECT_EQ(answers.first.find("Location"), std::string::npos) << answers.first;
    // The whole answer is searched, so the error page must not quote the refused address either.
    EXPECT_EQ(answers.first.find("evil"), std::string::npos) << answers.first;
    EXPECT_EQ(answers.statusLines, 2u) << target;
    EXPECT_NE(answers.second.find("\r\n\r\nserved"), std::string::npos) << target;
  }

  const auto allowed = hxtest::Exchange(
      host.Port(), hxtest::Get("/out?to=" + Escaped("https://docs.example.org/guide")));
  EXPECT_EQ(allowed.status, 302);
  EXPECT_NE(allowed.head.find("\r\nLocation: https://docs.example.org/guide\r\n"),
            std::string::npos)
      << allowed.head;
  // The whole origin has to match: these differ in port, scheme or host. Three of them begin with
  // the allowed text, so a comparison of prefixes would accept them; in the last one the part
  // before the @ is only a user name and the host is evil.example.
  for (const std::string target :
       {"https://docs.example.org:8443/", "http://docs.example.org/",
        "https://docs.example.org.evil.example/", "https://docs.example.org@evil.example/"}) {
    const auto reply = hxtest::Exchange(host.Port(), hxtest::Get("/out?to=" + Escaped(target)));
    EXPECT_EQ(reply.status, 500) << target;
    EXPECT_EQ(reply.head.find("Location"), std::string::npos) << reply.head;
  }
}

// Lua's pcall normally catches whatever its function raises and lets the script continue.
// Response.End must stop the page all the same, so the text written after the pcall may not
// appear.
TEST(PageAnswer, EndAnswersWithWhatThePageWroteEvenInsideAProtectedCall) {
  SiteFolder site;
  site.Add("end.lua",
           "Response.Write('kept')\n"
           "pcall(function() Response.End() end)\n"
           "Response.Write(' lost')");
  site.Add("index.lua", "Response.Write('next')");
  Host host(site);
  ASSERT_NE(host.Port(), 0) << host.Errors();
  const auto ended = hxtest::Exchange(host.Port(), hxtest::Get("/end"));
  EXPECT_EQ(ended.status, 200);
  EXPECT_EQ(ended.body, "kept");
  EXPECT_EQ(hxtest::Exchange(host.Port(), hxtest::Get("/")).body, "next");
  // Ending a page early is no error, so the script's name must not turn up in the host's error
  // output.
  EXPECT_EQ(host.Errors().find("end.lua"), std::string::npos) << host.Errors();
}

// Three hosts run one after another on the same folder: with the site's error pages, with error
// texts shown, and with error pages that fail themselves. Each has its own block, so one is gone
// before the next starts.
TEST(PageAnswer, TheSitesOwnErrorPagesAnswerWithTheirStatus) {
  SiteFolder site;
  site.Add("index.lua", "Response.Write('home')");
  // The error must stay on the script's first line, because a check below expects fail.lua:1.
  site.Add("fail.lua", "error('the hidden detail')");
  // Writes false when the module is refused: pcall turns the error into its first result, and the
  // page itself still answers normally.
  site.Add("module.lua",
           "local ok, e = pcall(Server.SharedData, Request.QueryString('m'))\n"
           "Response.Write(tostring(ok))");
  site.Add("_404.lua",
           "Response.Status = 200\n"
           "Response.Write('<p>no page at ', Server.HTMLEncode(Request.ServerVariables('URL')),"
           " '</p>')\n"
           "return {}");
  // The brackets make an empty error text visible: it comes out as [].
  site.Add("_500.lua",
           "Response.Write('<p>sorry [', Server.HTMLEncode(Server.LastError()), ']</p>')");
  {
    Host host(site, {"--metrics-path", "/metrics"});
    ASSERT_NE(host.Port(), 0) << host.Errors();
    const auto missing = hxtest::Exchange(host.Port(), hxtest::Get("/missing%3Cb%3E"));
    EXPECT_EQ(missing.status, 404);  // kept, whatever the page set
    // The URL variable holds the path as it was sent, escapes included, so HTMLEncode finds
    // nothing to change in it.
    EXPECT_EQ(missing.body, "<p>no page at /missing%3Cb%3E</p>");
    // The error pages are no pages of their own and no data modules.
    EXPECT_EQ(hxtest::Exchange(host.Port(), hxtest::Get("/_404")).status, 404);
    EXPECT_EQ(hxtest::Exchange(host.Port(), hxtest::Get("/module?m=_404.lua")).body, "false");
    EXPECT_EQ(hxtest::Exchange(host.Port(), hxtest::Get("/module?m=_500.lua")).body, "false");

    const auto failed = hxtest::Exchange(host.Port(), hxtest::Get("/fail"));
    EXPECT_EQ(failed.status, 500);
    EXPECT_EQ(failed.body, "<p>sorry []</p>");  // the error's text only with --show-errors
    EXPECT_EQ(hxtest::Exchange(host.Port(), hxtest::Get("/")).body, "home");
    // The site's 404 page answers any path: the metrics name none of them.
    const auto metrics = hxtest::Exchange(host.Port(), hxtest::Get("/metrics"));
    EXPECT_EQ(metrics.body.find("missing"), std::string::npos) << metrics.body;
    // The two are /missing%3Cb%3E and /_404 from above; the /module requests were answered and
    // /fail counts as a 500. Another request for a missing page before this point changes the
    // number.
    EXPECT_NE(metrics.body.find("{page=\"other\",status=\"4xx\"} 2"), std::string::npos)
        << metrics.body;
  }
  {
    Host host(site, {"--show-errors"});
    ASSERT_NE(host.Port(), 0) << host.Errors();
    const auto failed = hxtest::Exchange(host.Port(), hxtest::Get("/fail"));
    EXPECT_EQ(failed.status, 500);
    // The bracket after the message comes from _500.lua, which proves that the text went through
    // the site's page and ends there.
    EXPECT_NE(failed.body.find("fail.lua:1: the hidden detail]"), std::string::npos) << failed.body;
  }
  // An error page that fails itself gives way to the host's own, once.
  site.Add("_500.lua", "error('the error page failed')");
  // This target is refused like the ones in the redirect test, so the 404 page fails with an error
  // instead of redirecting.
  site.Add("_404.lua", "Response.Redirect('//evil')");
  {
    Host host(site);
    ASSERT_NE(host.Port(), 0) << host.Errors();
    const auto failed = hxtest::Exchange(host.Port(), hxtest::Get("/fail"));
    EXPECT_EQ(failed.status, 500);
    EXPECT_NE(failed.body.find("<h1>Page Error</h1>"), std::string::npos) << failed.body;
    const auto missing = hxtest::Exchange(host.Port(), hxtest::Get("/missing"));
    // The status stays that of the original request, 404, even though the page meant to show it
    // failed; the failure does not turn it into a 500.
    EXPECT_EQ(missing.status, 404);
    EXPECT_NE(missing.body.find("This site has no page or file at that address."),
              std::string::npos)
        << missing.body;
    EXPECT_EQ(missing.head.find("Location"), std::string::npos) << missing.head;
    // After both error pages have failed, the same host must still serve an ordinary page.
    EXPECT_EQ(hxtest::Exchange(host.Port(), hxtest::Get("/")).body, "home");
  }
}

}  // namespace
