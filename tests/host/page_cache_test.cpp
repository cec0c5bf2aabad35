// The page cache over real sockets: a page that asks with Response.CacheFor is answered from the
// cache while its answer depends only on the path, the query and the language; a page that read
// anything else of the request, or answered with a cookie, a token or a status other than 200,
// runs for every request, and the error log says why once. Each page prints a line when it runs,
// so the error log counts its runs.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "processes.h"
#include "raw_http.h"

namespace {

namespace fs = std::filesystem;

// A folder of its own under /tmp: site/ (the pages) and data/ (for Server.Files).
class Folder {
 public:
  Folder() {
    char name[] = "/tmp/hxhost-cache-XXXXXX";
    if (::mkdtemp(name)) base_ = name;
    fs::create_directory(base_ / "site");
    fs::create_directory(base_ / "data");
    // This page never calls Response.CacheFor, so it runs and prints for every request;
    // SettledErrors needs that line each time.
    Add("sentinel.lua", "print('sentinel ' .. Request.QueryString('n'))");
  }
  ~Folder() { fs::remove_all(base_); }
  // The stream is a temporary, so the file is written and closed when the statement ends, before a
  // host can be asked for the page. A name used twice overwrites the earlier page.
  void Add(const std::string& name, const std::string& text) const {
    std::ofstream(base_ / "site" / name) << text;
  }
  std::string Site() const { return (base_ / "site").string(); }
  std::string Data() const { return (base_ / "data").string(); }

 private:
  fs::path base_;
};

// Runs the hxhost program on a Folder's site. Tests declare the Folder first, so on leaving the
// test the host is stopped before its pages are deleted.
class Host : public hxtest::HostProcess {
 public:
  explicit Host(const Folder& folder, std::vector<std::string> more = {})
      : HostProcess(HX_HOST_PROGRAM, Arguments(folder, std::move(more))) {}

  // The error log once every line written before this call is in it.
  std::string SettledErrors() {
    // A new number for each call, so a sentinel line left in the log by an earlier call cannot
    // satisfy the wait.
    const std::string mark = "sentinel " + std::to_string(++sentinels_);
    hxtest::Exchange(Port(), hxtest::Get("/sentinel?n=" + std::to_string(sentinels_)));
    // A missing sentinel is recorded as a failure but does not stop here: the log read so far is
    // still returned, so the caller's counts can show what is there.
    EXPECT_TRUE(WaitForError(mark)) << Errors();
    return Errors();
  }

 private:
  // Static because it runs while the base class is being constructed, before this object's own
  // members exist. The test's options go after the common ones.
  static std::vector<std::string> Arguments(const Folder& folder, std::vector<std::string> more) {
    std::vector<std::string> arguments = {"--site", folder.Site(),   "--threads",
                                          "2",      "--drain-delay", "0"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
  }
  int sentinels_ = 0;
};

// Counts from the log's text alone, so callers give a part closed at both ends: ": ran 1\n" does
// not match a line that ends in "ran 11".
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A header field's value in the head; empty when absent.
std::string Field(const std::string& head, const std::string& name) {
  // The leading line break ties the match to the start of a field, so a name that is only the tail
  // of a longer one is not found. The case must match as well.
  const std::string key = "\r\n" + name + ": ";
  const auto at = head.find(key);
  if (at == std::string::npos) return {};
  const auto start = at + key.size();
  return head.substr(start, head.find("\r\n", start) - start);
}

// Each call is a connection of its own and returns when the server has closed it, so the requests
// of a test run strictly one after another. Extra header lines must each end in "\r\n".
hxtest::RawReply Ask(const Host& host, const std::string& target, const std::string& headers = "") {
  return hxtest::Exchange(host.Port(), hxtest::Get(target, headers));
}

// Prints "ran <q>" each time it runs; its answer depends on the query alone.
constexpr char kCounted[] =
    "print('ran ' .. Request.QueryString('q'))\n"
    "Response.CacheFor(60)\n"
    "Response.Status = 200\n"
    "Response.ContentType = 'text/plain; charset=utf-8'\n"
    "Response.AddHeader('X-Kept', 'yes')\n"
    "if Request.Method == 'POST' then Response.Write('posted ') end\n"
    "Response.Write('answer ', Request.QueryString('q'), ' of ', "
    "Request.ServerVariables('URL'), ' ', Request.ServerVariables('QUERY_STRING'))";

TEST(PageCache, AKeptAnswerIsReplayedWithoutRunningThePage) {
  Folder folder;
  folder.Add("counted.lua", kCounted);
  Host host(folder);
  ASSERT_NE(host.Port(), 0) << host.Errors();

  const auto first = Ask(host, "/counted?q=1");
  ASSERT_EQ(first.status, 200) << first.head << first.body;
  EXPECT_EQ(Field(first.head, "Cache-Control"), "max-age=60") << first.head;
  std::vector<std::string> ids = {Field(first.head, "X-Request-Id")};
  for (int i = 0; i < 3; ++i) {
    const auto again = Ask(host, "/counted?q=1");
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.body, first.body);
    // The page writes its query and path into the body, so a replay from the wrong entry would
    // show here even if it had the right form.
    EXPECT_EQ(again.body, "answer 1 of /counted q=1");
    EXPECT_EQ(Field(again.head, "Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(Field(again.head, "X-Kept"), "yes");
    // A replayed answer gives the time it has left, not the time the page asked for: 60 at first,
    // 59 once a second has gone by during the loop.
    const std::string maxAge = Field(again.head, "Cache-Control");
    EXPECT_TRUE(maxAge == "max-age=60" || maxAge == "max-age=59") << again.head;
    ids.push_back(Field(again.head, "X-Request-Id"));
  }
  // A fresh request id for every answer.
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_FALSE(ids[i].empty());
    // Each id is compared with those before it: four answers, six pairs. A replay that copied the
    // first answer's id would fail.
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(ids[i], ids[j]);
  }

  // HEAD from the kept GET answer: its head, its length, no body, and the page does not run.
  const auto head = hxtest::Exchange(
      host.Port(), "HEAD /counted?q=1 HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(Field(head.head, "Content-Length"), std::to_string(first.body.size())) << head.head;
  EXPECT_EQ(Field(head.head, "X-Kept"), "yes");
  EXPECT_TRUE(head.body.empty());

  // Another query is another entry; the same parameters in another order too.
  EXPECT_EQ(Ask(host, "/counted?q=2").body, "answer 2 of /counted q=2");
  // The second request for q=2 must come from its entry; the log check below allows one run for
  // it.
  EXPECT_EQ(Ask(host, "/counted?q=2").body, "answer 2 of /counted q=2");
  EXPECT_EQ(Ask(host, "/counted?q=1&r=1").body, "answer 1 of /counted q=1&r=1");
  EXPECT_EQ(Ask(host, "/counted?r=1&q=1").body, "answer 1 of /counted r=1&q=1");

  const std::string errors = host.SettledErrors();
  // Seven GETs and a HEAD were sent by now besides the sentinel, six of them with a q=1 address in
  // some form, but only the three distinct query strings ran the page.
  EXPECT_EQ(Count(errors, ": ran 1\n"), 3u) << errors;  // q=1, q=1&r=1, r=1&q=1
  EXPECT_EQ(Count(errors, ": ran 2\n"), 1u) << errors;
  EXPECT_EQ(Count(errors, "not cached"), 0u) << errors;
}

// Shows the sharing from the other side: the HEAD comes first and fills the entry, the GET then
// needs the whole body, which a kept answer without its body could not give.
TEST(PageCache, AHeadRequestsAnswerIsKeptForTheGetAndAPostIsNeverAnswered) {
  Folder folder;
  folder.Add("counted.lua", kCounted);
  Host host(folder, {"--metrics-path", "/metrics"});
  ASSERT_NE(host.Port(), 0) << host.Errors();

  const auto head = hxtest::Exchange(
      host.Port(), "HEAD /counted?q=h HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(Ask(host, "/counted?q=h").body, "answer h of /counted q=h");
  // A POST runs the page (a POST without a token is refused before it shows), and is not kept.
  const std::string post =
      "POST /counted?q=h HTTP/1.1\r\nHost: t\r\nConnection: close\r\n"
      "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 3\r\n\r\na=b";
  EXPECT_EQ(hxtest::Exchange(host.Port(), post).status, 403);
  // Had the POST's answer replaced the entry, this body would be a refusal or start with "posted
  // "; it is still the one kept from the HEAD.
  EXPECT_EQ(Ask(host, "/counted?q=h").body, "answer h of /counted q=h");

  const std::string errors = host.SettledErrors();
  EXPECT_EQ(Count(errors, ": ran h\n"), 2u) << errors;  // the HEAD's and the POST's
  const std::string metrics = Ask(host, "/metrics").body;
  // The two hits are the GETs before and after the POST, and the single store is the HEAD's. The
  // metrics are read last so that both GETs are in them.
  EXPECT_NE(metrics.find("hxhost_page_cache_lookups_total{result=\"hit\"} 2"), std::string::npos)
      << metrics;
  EXPECT_NE(metrics.find("hxhost_page_cache_stores_total 1"), std::string::npos) << metrics;
}

// What the key holds, or what is the site's own, leaves the answer one that is kept.
TEST(PageCache, DataModulesCodeModulesAndTheClockLeaveTheAnswerKept) {
  // The page reads the clock, the method and the path, and loads two modules, yet none of these
  // may stop its answer from being kept.
  Folder folder;
  folder.Add("_numbers.lua", "return {answer = 42}");
  folder.Add("_helper.lua", "return function(x) return '[' .. x .. ']' end");
  folder.Add(
      "site.lua",
      "print('ran site')\n"
      "Response.CacheFor(60)\n"
      "local wrap = Server.Include('_helper.lua')\n"
      "Response.Write(wrap(Server.SharedData('_numbers.lua').answer), ' ', "
      "tostring(Server.Locale), ' ', os.date('!%Y', os.time()), ' ', "
      "Request.ServerVariables('PATH_INFO'), ' ', Request.ServerVariables('REQUEST_METHOD'), "
      "' ', Request.QueryValues('q')[1] or '')");
  Host host(folder);
  ASSERT_NE(host.Port(), 0) << host.Errors();
  const auto first = Ask(host, "/site?q=x");
  // Without --locale, Server.Locale is nil, so the body starts with "[42] nil ", nine characters.
  // The year comes next and is left out, as it changes.
  EXPECT_EQ(first.body.substr(0, 9), "[42] nil ") << first.body;
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Ask(host, "/site?q=x").body, first.body);
  const std::string errors = host.SettledErrors();
  EXPECT_EQ(Count(errors, ": ran site\n"), 1u) << errors;
  EXPECT_EQ(Count(errors, "not cached"), 0u) << errors;
}

// The page reads Server.Locale and not the Accept-Language field itself, since a page that reads
// header fields is not kept at all.
TEST(PageCache, EachLanguageIsAnEntryAndTheAnswerVariesByIt) {
  Folder folder;
  folder.Add("spoken.lua",
             "print('ran in ' .. Server.Locale)\n"
             "Response.CacheFor(60)\n"
             "Response.Write(Server.Locale)");
  Host host(folder, {"--locale", "en-US,de-DE"});
  ASSERT_NE(host.Port(), 0) << host.Errors();
  // The languages alternate, so a cache with one entry per address would run the page six times or
  // answer in the wrong language; two entries give one run each.
  for (int i = 0; i < 3; ++i) {
    const auto german = Ask(host, "/spoken", "Accept-Language: de\r\n");
    EXPECT_EQ(german.body, "de-DE");
    EXPECT_EQ(Field(german.head, "Vary"), "Accept-Language") << german.head;
    const auto english = Ask(host, "/spoken", "Accept-Language: en-US, de;q=0.5\r\n");
    EXPECT_EQ(english.body, "en-US");
    EXPECT_EQ(Field(english.head, "Vary"), "Accept-Language") << english.head;
  }
  const std::string errors = host.SettledErrors();
  EXPECT_EQ(Count(errors, ": ran in de-DE\n"), 1u) << errors;
  EXPECT_EQ(Count(errors, ": ran in en-US\n"), 1u) << errors;
}

TEST(PageCache, AnAnswerExpiresAfterItsSeconds) {
  Folder folder;
  folder.Add("brief.lua",
             "print('ran brief')\n"
             "Response.CacheFor(1)\n"
             "Response.Write('brief')");
  Host host(folder);
  ASSERT_NE(host.Port(), 0) << host.Errors();
  EXPECT_EQ(Ask(host, "/brief").body, "brief");
  EXPECT_EQ(Ask(host, "/brief").body, "brief");
  // Both requests fall within the one second the page asked for, so the second is a replay.
  EXPECT_EQ(Count(host.SettledErrors(), ": ran brief\n"), 1u);
  // Longer than the page's one second, so the entry has expired by the next request.
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  EXPECT_EQ(Ask(host, "/brief").body, "brief");
  EXPECT_EQ(Ask(host, "/brief").body, "brief");
  // The log grows over the whole test, so this total is the run before the pause plus one after
  // it; the fourth request is a replay again.
  EXPECT_EQ(Count(host.SettledErrors(), ": ran brief\n"), 2u);
}

// Answers of about 2000 bytes each.
constexpr char kLarge[] =
    "print('ran large ' .. Request.QueryString('q'))\n"
    "Response.CacheFor(60)\n"
    "Response.Write(string.rep('x', 2000))";

// Three bodies of 2000 bytes already fill the 6000 on their own, so anything counted besides the
// bodies puts the third answer over the cap, while two fit with room to spare.
TEST(PageCache, TheByteCapEvictsTheLeastRecentlyUsedAnswer) {
  Folder folder;
  folder.Add("large.lua", kLarge);
  // Room for two such answers, not three.
  Host host(folder, {"--page-cache-bytes", "6000"});
  ASSERT_NE(host.Port(), 0) << host.Errors();
  // 1 and 2 run and are kept, the second 1 is a hit that makes 2 the oldest, and 3 then pushes 2
  // out. Dropping by age of storing would push out 1 instead.
  for (const char* q : {"1", "2", "1", "3"}) Ask(host, std::string("/large?q=") + q);
  // Kept: 1 (used after 2) and 3; 2 was dropped for 3.
  for (const char* q : {"1", "3", "2"}) Ask(host, std::string("/large?q=") + q);
  const std::string errors = host.SettledErrors();
  EXPECT_EQ(Count(errors, ": ran large 1\n"), 1u) << errors;
  EXPECT_EQ(Count(errors, ": ran large 2\n"), 2u) << errors;
  EXPECT_EQ(Count(errors, ": ran large 3\n"), 1u) << errors;
}

// Two ways to have no room: a cap of 0, and a cap smaller than a single answer. In both the page
// must still be answered, only never from the cache.
TEST(PageCache, NoRoomKeepsNothing) {
  Folder folder;
  folder.Add("large.lua", kLarge);
  Host off(folder, {"--page-cache-bytes", "0"});
  Host small(folder, {"--page-cache-bytes", "1000"});  // less than one answer
  for (Host* host : {&off, &small}) {
    ASSERT_NE(host->Port(), 0) << host->Errors();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Ask(*host, "/large?q=1").status, 200);
    EXPECT_EQ(Count(host->SettledErrors(), ": ran large 1\n"), 3u);
  }
}

// A page that asks to be kept but reads or sets what the key does not hold.
struct Uncacheable {
  // Serves as the file's name, the path asked for and the mark in the printed line, so it must be
  // unique among the cases.
  const char* name;
  const char* code;    // after Response.CacheFor(60)
  const char* reason;  // as the error log gives it
  // The status the page itself sets; asking to be kept must not change it.
  int status;
};

TEST(PageCache, APageThatDependsOnMoreThanItsAddressIsNeverKept) {
  const Uncacheable cases[] = {
      {"cookie", "Response.Write(Request.Cookies('who'))", "it read the cookies", 200},
      {"header", "Response.Write(Request.Headers('User-Agent'))", "it read the header fields", 200},
      {"variable", "Response.Write(Request.ServerVariables('HTTP_USER_AGENT'))",
       "it read the header fields", 200},
      {"host", "Response.Write(Request.ServerVariables('SERVER_NAME'))",
       "it read the header fields", 200},
      {"form", "Response.Write(Request.Form('x'))", "it read the form", 200},
      {"upload", "Response.Write(tostring(Request.Files('f')))", "it read the uploaded files", 200},
      {"address", "Response.Write(Request.ServerVariables('REMOTE_ADDR'))",
       "it read the client's address", 200},
      {"scheme", "Response.Write(Request.ServerVariables('HTTPS'))", "it read the scheme or port",
       200},
      {"files", "Response.Write(#Server.Files.List())", "it read Server.Files", 200},
      {"token", "Response.Write(Server.FormToken())", "it read a form token", 200},
      {"setscookie", "Response.SetCookie('seen', 'yes') Response.Write('x')", "it set a cookie",
       200},
      {"missing", "Response.Status = 404 Response.Write('gone')", "it answered 404", 404},
      {"failing", "Response.Status = 500 Response.Write('failed')", "it answered 500", 500},
      {"moved", "Response.Redirect('/sentinel')", "it answered 302", 302},
  };
  Folder folder;
  for (const auto& page : cases) {
    // The page asks to be kept before the case's code runs, so what it reads or sets afterwards
    // must still undo the request.
    folder.Add(std::string(page.name) + ".lua",
               std::string("print('ran ") + page.name + "')\nResponse.CacheFor(60)\n" + page.code);
  }
  // The "files" case lists Server.Files, which is given its folder by --data.
  Host host(folder, {"--data", folder.Data()});
  ASSERT_NE(host.Port(), 0) << host.Errors();
  for (const auto& page : cases) {
    for (int i = 0; i < 3; ++i) {
      // The three requests are identical, cookie included, so a repeated run comes from what the
      // page did and not from a difference between requests.
      const auto reply = Ask(host, std::string("/") + page.name, "Cookie: who=me\r\n");
      EXPECT_EQ(reply.status, page.status) << page.name << "\n" << reply.head << reply.body;
      // A refused answer must not be kept by the client either: the max-age the page asked for
      // gives way to no-store.
      EXPECT_EQ(Field(reply.head, "Cache-Control"), "no-store") << page.name << "\n" << reply.head;
    }
  }
  const std::string errors = host.SettledErrors();
  for (const auto& page : cases) {
    const std::string path = std::string("/") + page.name;
    EXPECT_EQ(Count(errors, std::string(": ran ") + page.name + "\n"), 3u) << path;
    // Three runs but one explanation: the reason is logged once for the page, not for each
    // request.
    EXPECT_EQ(Count(errors, path + ": Response.CacheFor: not cached, as " + page.reason), 1u)
        << path << "\n"
        << errors;
  }
}

// The page catches the error with pcall and writes its message, so a refused number shows in the
// body of an ordinary answer. The upper end, 31536000, is 365 days of 86400 seconds.
TEST(PageCache, CacheForTakesSecondsFromNoneToAYear) {
  Folder folder;
  folder.Add("ask.lua",
             "print('ran ask')\n"
             "local ok, why = pcall(Response.CacheFor, tonumber(Request.QueryString('s')))\n"
             "Response.Write(ok and 'taken' or why)");
  Host host(folder);
  ASSERT_NE(host.Port(), 0) << host.Errors();
  EXPECT_EQ(Ask(host, "/ask?s=31536000").body, "taken");
  EXPECT_NE(Ask(host, "/ask?s=-1").body.find("Response.CacheFor: a number of seconds from 0"),
            std::string::npos);
  EXPECT_NE(Ask(host, "/ask?s=31536001").body.find("a number of seconds"), std::string::npos);
  // 0 keeps nothing.
  EXPECT_EQ(Ask(host, "/ask?s=0").body, "taken");
  EXPECT_EQ(Ask(host, "/ask?s=0").body, "taken");
  EXPECT_EQ(Field(Ask(host, "/ask?s=0").head, "Cache-Control"), "no-store");
  EXPECT_EQ(Ask(host, "/ask?s=31536000").body, "taken");
  // Seven requests, six runs: one for the year, two refused values and three for 0. The last
  // request repeats the year's address and is a replay.
  EXPECT_EQ(Count(host.SettledErrors(), ": ran ask\n"), 6u);
}

}  // namespace
