// The cookie rules: what a Set-Cookie may carry, the attributes the host adds or refuses, HTTP
// dates, and reading a request's Cookie header.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "cookies.h"

namespace {

using hx::host::CookieAttributes;
using hx::host::CookieContext;
using hx::host::CookieSecure;
using hx::host::SameSite;
using hx::host::SetCookieHeader;

// With this context a cookie gets Secure only when its own attributes bring it, through secure =
// true or SameSite=None.
constexpr CookieContext kHttp{};
constexpr CookieContext kHttps{.https = true};
// https keeps its default here, so a Secure in the result comes from the mode alone and not from
// the connection.
constexpr CookieContext kAlwaysSecure{.secureMode = CookieSecure::Always};

// The header, or "error: " and the message.
std::string Outcome(std::string_view name, std::string_view value,
                    const CookieAttributes& attributes = {}, const CookieContext& context = kHttp) {
  // SetCookieHeader reports a refusal through this out parameter, so it must exist before the
  // call. Folding header and message into one string lets a single table hold accepted and refused
  // rows side by side.
  std::string error;
  const auto header = SetCookieHeader(name, value, attributes, context, error);
  if (!header) return "error: " + error;
  // An accepted cookie must leave the message untouched. The expectation is not fatal, so the
  // header is still returned and compared by the caller.
  EXPECT_TRUE(error.empty()) << error;
  return *header;
}

// The name goes into the header unencoded, so a separator or line break in it could start another
// attribute or header line. These rows compare the whole outcome, with value 1 and default
// attributes.
TEST(CookieName, OnlyATokenIsAName) {
  const struct {
    // A view with an explicit length is needed for the row with a NUL: built from a plain literal
    // it would end at the NUL, and the harmless name "a" would be tested instead.
    std::string_view name;
    const char* outcome;
  } cases[] = {
      {"sid", "sid=1; Path=/; HttpOnly; SameSite=Lax"},
      {"a!#$%&'*+-.^_`|~Z9", "a!#$%&'*+-.^_`|~Z9=1; Path=/; HttpOnly; SameSite=Lax"},
      {"", "error: the cookie has no name"},
      {"a b", "error: the cookie name may hold only letters, digits and !#$%&'*+-.^_`|~"},
      {"a=b", "error: the cookie name may hold only letters, digits and !#$%&'*+-.^_`|~"},
      {"a;b", "error: the cookie name may hold only letters, digits and !#$%&'*+-.^_`|~"},
      {"a,b", "error: the cookie name may hold only letters, digits and !#$%&'*+-.^_`|~"},
      {"a\"b", "error: the cookie name may hold only letters, digits and !#$%&'*+-.^_`|~"},
      {"a(b)", "error: the cookie name may hold only letters, digits and !#$%&'*+-.^_`|~"},
      {"a/b", "error: the cookie name may hold only letters, digits and !#$%&'*+-.^_`|~"},
      {"a\r\nSet-Cookie: b",
       "error: the cookie name may hold only letters, digits and !#$%&'*+-.^_`|~"},
      {std::string_view("a\0b", 3),
       "error: the cookie name may hold only letters, digits and !#$%&'*+-.^_`|~"},
      {"n\xC3\xA4me", "error: the cookie name may hold only letters, digits and !#$%&'*+-.^_`|~"},
  };
  for (const auto& c : cases) EXPECT_EQ(Outcome(c.name, "1"), c.outcome) << c.name;
}

// A value may hold '=' and most punctuation, but not blanks, commas, semicolons, backslashes,
// control bytes or bytes outside ASCII. Double quotes pass only as one pair around the whole
// value, so a lone quote is refused while an empty quoted value is accepted. The message names the
// first offending byte: CR LF reports 0x0D, and the two-byte é reports 0xC3.
TEST(CookieValue, OnlyCookieOctetsOptionallyQuotedPass) {
  // Each refusal of a byte in the value ends with this advice, so the rows append it to their own
  // part of the message.
  const std::string encode = "; encode it first, for example with Server.URLEncode";
  const struct {
    std::string_view value;
    std::string outcome;  // the header's start, or the error
  } cases[] = {
      {"", "v=; Path=/"},
      {"abc123", "v=abc123; Path=/"},
      {"%3B%2C%20", "v=%3B%2C%20; Path=/"},
      {"a=b:c/d?e!#$&'()*+-.<>@[]^_`{|}~", "v=a=b:c/d?e!#$&'()*+-.<>@[]^_`{|}~; Path=/"},
      {"\"quoted\"", "v=\"quoted\"; Path=/"},
      {"\"\"", "v=\"\"; Path=/"},
      {"a;b", "error: the cookie value holds ';'" + encode},
      {";", "error: the cookie value holds ';'" + encode},
      {"a,b", "error: the cookie value holds ','" + encode},
      {"a b", "error: the cookie value holds a blank" + encode},
      {"a\"b", "error: the cookie value holds '\"' inside" + encode},
      {"\"", "error: the cookie value holds '\"' inside" + encode},
      {"\"open", "error: the cookie value holds '\"' inside" + encode},
      {"\"a\"b\"", "error: the cookie value holds '\"' inside" + encode},
      {"a\\b", "error: the cookie value holds '\\'" + encode},
      {"a\tb", "error: the cookie value holds a control byte (0x09)" + encode},
      {"x\r\nSet-Cookie: y=z", "error: the cookie value holds a control byte (0x0D)" + encode},
      {"x\nLocation: /", "error: the cookie value holds a control byte (0x0A)" + encode},
      {std::string_view("a\0b", 3), "error: the cookie value holds a control byte (0x00)" + encode},
      {"a\x7f", "error: the cookie value holds a control byte (0x7F)" + encode},
      {"caf\xC3\xA9", "error: the cookie value holds a byte outside ASCII (0xC3)" + encode},
  };
  for (const auto& c : cases) {
    // Only as many characters as the row gives are compared, so accepted rows can stop after ";
    // Path=/" and leave the remaining attributes to the attribute test.
    EXPECT_EQ(Outcome("v", c.value).substr(0, c.outcome.size()), c.outcome) << c.value;
  }
  // The limit counts name and value together, without the '='. Name "v" is 1 byte, so 4095 more
  // make exactly 4096 and pass; the next check has 4097 and is refused. The first 8 characters are
  // "v=" and six of the x.
  EXPECT_EQ(Outcome("v", std::string(4095, 'x')).substr(0, 8), "v=xxxxxx");
  EXPECT_EQ(Outcome("v", std::string(4096, 'x')),
            "error: the cookie's name and value are longer than 4096 bytes");
}

// Whole headers are compared, so the order of the attributes counts as well as their presence:
// Path comes first, and Secure, HttpOnly and SameSite close the header in that order.
TEST(CookieAttributes, DefaultsAreSafeAndEachAttributeIsWrittenOrRefused) {
  using std::chrono::sys_seconds;
  const struct {
    const char* what;
    // Fields a row does not name keep their defaults, and a set field differs from an unset one
    // even when it is zero or empty. An unset path gives Path=/ but an empty one is refused;
    // maxAge = 0 writes Max-Age=0, which tells a browser to drop the cookie, while an unset one
    // writes nothing.
    CookieAttributes attributes;
    CookieContext context;
    // The limit rows sit just past the edge: the long path is "/" plus 1024 letters, 1025 bytes in
    // all, and 253402300800 is one second after the last second of the year 9999.
    const char* outcome;
  } cases[] = {
      {"defaults", {}, kHttp, "n=v; Path=/; HttpOnly; SameSite=Lax"},
      {"over HTTPS", {}, kHttps, "n=v; Path=/; Secure; HttpOnly; SameSite=Lax"},
      {"--cookie-secure always", {}, kAlwaysSecure, "n=v; Path=/; Secure; HttpOnly; SameSite=Lax"},
      {"asked Secure", {.secure = true}, kHttp, "n=v; Path=/; Secure; HttpOnly; SameSite=Lax"},
      {"SameSite=None carries Secure",
       {.sameSite = SameSite::None},
       kHttp,
       "n=v; Path=/; Secure; HttpOnly; SameSite=None"},
      {"Strict", {.sameSite = SameSite::Strict}, kHttp, "n=v; Path=/; HttpOnly; SameSite=Strict"},
      {"readable by scripts", {.httpOnly = false}, kHttp, "n=v; Path=/; SameSite=Lax"},
      {"Max-Age", {.maxAge = 3600}, kHttp, "n=v; Path=/; Max-Age=3600; HttpOnly; SameSite=Lax"},
      {"removed", {.maxAge = 0}, kHttp, "n=v; Path=/; Max-Age=0; HttpOnly; SameSite=Lax"},
      {"Expires",
       {.expires = sys_seconds(std::chrono::seconds(784111777))},
       kHttp,
       "n=v; Path=/; Expires=Sun, 06 Nov 1994 08:49:37 GMT; HttpOnly; SameSite=Lax"},
      {"Path and Domain",
       {.path = "/shop/cart", .domain = "Example.org"},
       kHttp,
       "n=v; Path=/shop/cart; Domain=Example.org; HttpOnly; SameSite=Lax"},
      {"Domain with a dot first",
       {.domain = ".example.org"},
       kHttp,
       "n=v; Path=/; Domain=.example.org; HttpOnly; SameSite=Lax"},
      {"Path empty", {.path = ""}, kHttp, "error: Path must begin with /"},
      {"Path relative", {.path = "shop"}, kHttp, "error: Path must begin with /"},
      {"Path with ;", {.path = "/a; Domain=evil.example"}, kHttp, "error: Path holds ';'"},
      {"Path with CR LF",
       {.path = "/\r\nSet-Cookie: x=y"},
       kHttp,
       "error: Path holds a control byte (0x0D)"},
      {"Path with NUL",
       {.path = std::string("/a\0b", 4)},
       kHttp,
       "error: Path holds a control byte (0x00)"},
      {"Path too long",
       {.path = "/" + std::string(1024, 'a')},
       kHttp,
       "error: Path is longer than 1024 bytes"},
      {"Domain with ;",
       {.domain = "example.org; Secure"},
       kHttp,
       "error: Domain holds ';' (a host name is letters, digits, '-' and '.')"},
      {"Domain with a blank",
       {.domain = "a b"},
       kHttp,
       "error: Domain holds a blank (a host name is letters, digits, '-' and '.')"},
      {"Domain with LF",
       {.domain = "a\nb"},
       kHttp,
       "error: Domain holds a control byte (0x0A) (a host name is letters, digits, '-' and '.')"},
      {"Domain only a dot", {.domain = "."}, kHttp, "error: Domain names no host"},
      {"Expires past 9999",
       {.expires = sys_seconds(std::chrono::seconds(253402300800))},
       kHttp,
       "error: Expires lies outside the years 1601 to 9999"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Outcome("n", "v", c.attributes, c.context), c.outcome) << c.what;
}

// The prefix rules look at the cookie as it will be sent, not only at what was asked.
// SameSite=None over plain HTTP satisfies __Secure- because it has already brought Secure with it.
// The prefix must match in full apart from case: "_Host-id" with one underscore is an ordinary
// name.
TEST(CookiePrefixes, HostAndSecureNamesNeedWhatTheirPrefixPromises) {
  const char* hostNeedsSecure =
      "error: a __Host- cookie needs Secure (the request did not come over HTTPS)";
  const char* secureNeedsSecure =
      "error: a __Secure- cookie needs Secure (the request did not come over HTTPS)";
  const struct {
    const char* name;
    CookieAttributes attributes;
    // The rows for a wrong Path or a Domain on a __Host- cookie run over HTTPS, so Secure is
    // already met and only the rule under test can refuse them.
    CookieContext context;
    const char* outcome;
  } cases[] = {
      {"__Host-id", {}, kHttps, "__Host-id=v; Path=/; Secure; HttpOnly; SameSite=Lax"},
      {"__Host-id", {}, kHttp, hostNeedsSecure},
      {"__host-id", {}, kHttp, hostNeedsSecure},  // browsers match the prefix in any case
      {"__Host-id", {.secure = true}, kHttp, "__Host-id=v; Path=/; Secure; HttpOnly; SameSite=Lax"},
      {"__Host-id", {}, kAlwaysSecure, "__Host-id=v; Path=/; Secure; HttpOnly; SameSite=Lax"},
      {"__Host-id", {.path = "/shop"}, kHttps, "error: a __Host- cookie needs Path=/"},
      {"__Host-id", {.domain = "example.org"}, kHttps, "error: a __Host- cookie takes no Domain"},
      {"__Secure-id", {}, kHttps, "__Secure-id=v; Path=/; Secure; HttpOnly; SameSite=Lax"},
      {"__Secure-id",
       {.path = "/shop", .domain = "example.org"},
       kHttps,
       "__Secure-id=v; Path=/shop; Domain=example.org; Secure; HttpOnly; SameSite=Lax"},
      {"__Secure-id", {}, kHttp, secureNeedsSecure},
      {"__SECURE-id", {}, kHttp, secureNeedsSecure},
      {"__Secure-id",
       {.sameSite = SameSite::None},
       kHttp,
       "__Secure-id=v; Path=/; Secure; HttpOnly; SameSite=None"},
      {"_Host-id", {}, kHttp, "_Host-id=v; Path=/; HttpOnly; SameSite=Lax"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Outcome(c.name, "v", c.attributes, c.context), c.outcome) << c.name;
  }
}

// Writing and reading are checked as inverses on the same table, then a list of near misses is
// checked for reading alone.
TEST(HttpDate, WrittenAndReadInTheOneFormAPageGives) {
  using std::chrono::seconds;
  using std::chrono::sys_seconds;
  const struct {
    // Seconds since 1970, negative before it. The first and last seconds of the accepted range,
    // 1601 to 9999, are both here, as is 29 February 2000, a leap day because 2000 divides by 400.
    long long seconds;
    const char* text;
  } dates[] = {
      {784111777, "Sun, 06 Nov 1994 08:49:37 GMT"},
      {0, "Thu, 01 Jan 1970 00:00:00 GMT"},
      {951782400, "Tue, 29 Feb 2000 00:00:00 GMT"},
      {253402300799, "Fri, 31 Dec 9999 23:59:59 GMT"},
      {-11644473600, "Mon, 01 Jan 1601 00:00:00 GMT"},
  };
  for (const auto& d : dates) {
    EXPECT_EQ(hx::host::HttpDate(sys_seconds(seconds(d.seconds))), d.text);
    // The result must hold a date equal to the row's. The row for 0 matters here: the epoch is a
    // valid date and must not be confused with a failed parse.
    EXPECT_EQ(hx::host::ParseHttpDate(d.text), sys_seconds(seconds(d.seconds))) << d.text;
  }
  // Each text must be refused as a whole; nothing is corrected or cut off. The weekday has to
  // agree with the date, month names are case-sensitive, the day takes two digits, and text after
  // GMT spoils an otherwise good date. 1 January 1600 really was a Saturday, so that row fails on
  // the year range alone.
  const char* notDates[] = {
      "",
      "Mon, 06 Nov 1994 08:49:37 GMT",  // 6 November 1994 was a Sunday
      "Sun, 31 Nov 1994 08:49:37 GMT",  // no such day
      "Tue, 29 Feb 1900 00:00:00 GMT",  // not a leap year
      "Sun, 06 Nov 1994 24:00:00 GMT",
      "Sun, 06 Nov 1994 08:60:00 GMT",
      "Sun, 06 nov 1994 08:49:37 GMT",
      "Sun, 06 Nov 1994 08:49:37 UTC",
      "Sunday, 06-Nov-94 08:49:37 GMT",  // obsolete forms a page does not write
      "Sun Nov  6 08:49:37 1994",
      "Sun, 6 Nov 1994 08:49:37 GMT",
      "Sun, 06 Nov 1994 08:49:37 GMT\r\nX: y",
      "Sat, 01 Jan 1600 00:00:00 GMT",
      "Sun, 0x Nov 1994 08:49:37 GMT",
  };
  for (const char* text : notDates) EXPECT_FALSE(hx::host::ParseHttpDate(text)) << text;
}

// Pairs are split at ';' and then at the first '=', so "t=a=b=c" gives t the value "a=b=c". Blanks
// and tabs around names and values are dropped, but quotes stay part of the value. A piece without
// '=' or without a name is skipped and the rest is still read, while "a=" keeps a with an empty
// value.
TEST(CookieHeader, ReadIntoNamesAndValuesTheFirstOfEachKept) {
  using Cookies = std::map<std::string, std::string, std::less<>>;
  // A request's header comes from the client, so the odd rows expect a usable map rather than an
  // error. For "a=1; a=2" the map holds 1: the later pair does not overwrite the earlier.
  const struct {
    std::string_view header;
    Cookies cookies;
  } cases[] = {
      {"", {}},
      {"a=1", {{"a", "1"}}},
      {"a=1; b=2", {{"a", "1"}, {"b", "2"}}},
      {"a=1;b=2", {{"a", "1"}, {"b", "2"}}},
      {"  a = 1 ;\tb=2\t; ", {{"a", "1"}, {"b", "2"}}},
      {"a=1; a=2", {{"a", "1"}}},
      {"a=; b", {{"a", ""}}},
      {"=x; ;;; c=3", {{"c", "3"}}},
      {"q=\"quoted\"", {{"q", "\"quoted\""}}},
      {"t=a=b=c", {{"t", "a=b=c"}}},
      {"hx_browser=abc; __Host-hx_browser=def",
       {{"hx_browser", "abc"}, {"__Host-hx_browser", "def"}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(hx::host::ParseCookieHeader(c.header), c.cookies) << c.header;
}

}  // namespace
