// What a page may set of its answer: status, content type, headers and redirect targets, each
// a table of what is taken and what is refused.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "response_rules.h"

namespace {

using hx::host::ContentTypeRefusal;
using hx::host::HeaderRefusal;
using hx::host::LocationOf;
using hx::host::ReadPageStatus;
using hx::host::RedirectRefusal;
using hx::host::RedirectStatus;

// The accepted rows are three digits that end the text or are followed by a space and words. The
// number has to start at the first byte, so a sign, a leading blank or a leading zero refuses the
// whole text rather than being skipped. "404\r\nX: y" shows that a line break cannot stand where
// the space does.
TEST(PageStatus, OnlyANumberFrom200To599IsTakenAndItsWordsAreDropped) {
  const struct {
    std::string_view text;
    unsigned status;  // 0: refused
  } cases[] = {
      {"200", 200},
      {"404", 404},
      {"404 Not Found", 404},
      {"404 Anything", 404},
      {"599", 599},
      {"204 No Content", 204},
      {"199", 0},
      {"600", 0},
      {"100", 0},
      {"99", 0},
      {"0404", 0},
      {"2000", 0},
      {"", 0},
      {"abc", 0},
      {" 404", 0},
      {"404\r\nX: y", 0},
      {"+200", 0},
      {"-404", 0},
      {"20x", 0},
  };
  for (const auto& c : cases) {
    const auto status = ReadPageStatus(c.text);
    // A refusal arrives as an empty optional, which value_or turns into 0. Zero lies outside 200
    // to 599, so it cannot be mistaken for a status that was taken.
    EXPECT_EQ(status.value_or(0), c.status) << c.text;
  }
  // HTTP gives 204 and 304 answers no body, whatever a page has written.
  EXPECT_TRUE(hx::host::StatusHasNoBody(204));
  EXPECT_TRUE(hx::host::StatusHasNoBody(304));
  EXPECT_FALSE(hx::host::StatusHasNoBody(200));
}

// The refusal functions return an empty string for what they take and some text for what they
// refuse. The tests compare only with "", so the wording of a refusal can change without breaking
// them.
TEST(PageContentType, TypeAndSubtypeAreTokensWithNoControlByte) {
  EXPECT_EQ(ContentTypeRefusal("text/plain"), "");
  EXPECT_EQ(ContentTypeRefusal("application/json; charset=utf-8"), "");
  // Each element is spelled as a string_view because a braced list in a range-for needs one
  // element type. The row with a zero byte gives its length, 12: ten bytes of "text/plain", the
  // zero and the x. Without the length the view would stop at the zero and hold a plain
  // "text/plain", which is taken.
  for (const std::string_view refused :
       {std::string_view("text"), std::string_view("/plain"), std::string_view("text/"),
        std::string_view("te xt/plain"), std::string_view("text/plain\r\nX-Injected: 1"),
        std::string_view("text/plain; a=\n"), std::string_view("text/plain\0x", 12),
        std::string_view("")}) {
    EXPECT_NE(ContentTypeRefusal(refused), "") << refused;
  }
}

TEST(PageHeader, NamesAreTokensValuesHoldNoControlByteButTab) {
  EXPECT_EQ(HeaderRefusal("X-Frame-Options", "DENY"), "");
  EXPECT_EQ(HeaderRefusal("Cache-Control", "max-age=60"), "");
  EXPECT_EQ(HeaderRefusal("X-Tabbed", "a\tb"), "");
  // Bytes from 0x80 up are no control bytes here: the two UTF-8 bytes of an accented letter pass,
  // while 0x7F and 0x1B are refused below.
  EXPECT_EQ(HeaderRefusal("X-Text", "caf\xC3\xA9"), "");
  EXPECT_EQ(HeaderRefusal("X-Empty", ""), "");
  // Each row spoils one side only. The first rows pair a bad name with a harmless value, the later
  // ones the plain name X-A with a bad value, so a check missing on either side shows up.
  const struct {
    std::string_view name;
    std::string_view value;
  } refused[] = {
      {"", "x"},
      {"X A", "x"},
      {"X:A", "x"},
      {"X-A\r", "x"},
      {"X-A\rX-Injected", "1"},
      {"X-A\nX-Injected", "1"},
      {std::string_view("X-A\0B", 5), "x"},
      {"X-A", "a\rX-Injected: 1"},
      {"X-A", "a\nX-Injected: 1"},
      {"X-A", "a\r\nX-Injected: 1"},
      {"X-A", std::string_view("a\0b", 3)},
      {"X-A", "a\x7f"},
      {"X-A", "a\x1b"},
  };
  for (const auto& c : refused) {
    EXPECT_NE(HeaderRefusal(c.name, c.value), "") << c.name << ": " << c.value;
  }
}

// The value "x" is harmless, so the refusal must come from the name. "proxy-anything" is no real
// header: it shows that whatever begins with "proxy-" is refused, not just a list of known names.
TEST(PageHeader, TheHostsOwnHeadersAreRefusedInAnyLetterCase) {
  for (const std::string_view name : {"Content-Length",
                                      "content-length",
                                      "CONTENT-LENGTH",
                                      "Transfer-Encoding",
                                      "transfer-encoding",
                                      "Connection",
                                      "Keep-Alive",
                                      "Upgrade",
                                      "TE",
                                      "te",
                                      "Trailer",
                                      "Proxy-Authenticate",
                                      "Proxy-Authorization",
                                      "Proxy-Connection",
                                      "proxy-anything",
                                      "Date",
                                      "Set-Cookie",
                                      "set-cookie",
                                      "Location",
                                      "Content-Type",
                                      "X-Content-Type-Options",
                                      "X-Instance"}) {
    EXPECT_NE(HeaderRefusal(name, "x"), "") << name;
  }
  // Near the host's names but not them.
  for (const std::string_view name : {"Content-Language", "Proxy", "Dates", "X-Connection"}) {
    // These guard against matching too loosely: "Proxy" lacks the hyphen of the refused prefix,
    // "Dates" only begins with a refused name and "X-Connection" only ends with one.
    EXPECT_EQ(HeaderRefusal(name, "x"), "") << name;
  }
}

TEST(PageRedirect, OnlyAPathOnThisSiteWithoutAllowedOrigins) {
  // Escapes as such are fine: %41 is a plain letter and %C3%A9 is UTF-8 text.
  for (const std::string_view taken : {"/", "/page", "/a/b?c=d&e=/f#g", "/caf%C3%A9", "/%41"}) {
    EXPECT_EQ(RedirectRefusal(taken, {}), "") << taken;
  }
  // Browsers read a backslash as a slash and drop tabs, so "/\\evil" and "/\t/evil" both become
  // "//evil", which names another host. The escaped forms %2F, %5C and %09 are refused in that
  // place too, and so are escaped control bytes later in the path.
  for (const std::string_view refused : {std::string_view("//evil"),
                                         std::string_view("/\\evil"),
                                         std::string_view("\\\\/evil"),
                                         std::string_view("\\/evil"),
                                         std::string_view("/\t/evil"),
                                         std::string_view("/%09/evil"),
                                         std::string_view("/%2F/evil"),
                                         std::string_view("/%2f/evil"),
                                         std::string_view("/%5Cevil"),
                                         std::string_view("https:evil"),
                                         std::string_view("https://evil.example/"),
                                         std::string_view("javascript:alert(1)"),
                                         std::string_view("JavaScript:alert(1)"),
                                         std::string_view("data:text/html,x"),
                                         std::string_view("evil"),
                                         std::string_view(""),
                                         std::string_view(" /page"),
                                         std::string_view("/page\r\nSet-Cookie: a=b"),
                                         std::string_view("/page\rX"),
                                         std::string_view("/page\nX"),
                                         std::string_view("/page\0x", 7),
                                         std::string_view("/page%00"),
                                         std::string_view("/page%0d%0aX: y"),
                                         std::string_view("/page\x7f"),
                                         std::string_view("/a b"),
                                         std::string_view("/a\\b")}) {
    EXPECT_NE(RedirectRefusal(refused, {}), "") << refused;
  }
}

TEST(PageRedirect, AnAbsoluteTargetOnlyOnAnAllowedOriginBySchemeHostAndPort) {
  // One origin ends in a slash and one does not; both forms must work as list entries.
  const std::vector<std::string> origins = {"https://docs.example.org", "http://a.example:8080/"};
  for (const std::string_view taken :
       {"https://docs.example.org", "https://docs.example.org/guide?x=1",
        "https://DOCS.Example.org:443/guide", "HTTPS://docs.example.org#top",
        "http://a.example:8080/x"}) {
    EXPECT_EQ(RedirectRefusal(taken, origins), "") << taken;
  }
  // Several rows would pass a plain prefix comparison: port 80800 begins with 8080, and
  // "docs.example.org.evil.example" begins with the allowed host. A user part before "@" is
  // refused even when the host after it is allowed.
  for (const std::string_view refused :
       {"http://docs.example.org/", "https://docs.example.org:8443/",
        "https://docs.example.org.evil.example/", "https://evil.example/docs.example.org",
        "https://docs.example.org@evil.example/", "https://evil.example@docs.example.org/",
        "http://a.example/x", "http://a.example:80800/", "https://docs.example.org\\@evil/",
        "https://docs.example.org/\r\nX: y", "//docs.example.org/", "https:docs.example.org",
        "ftp://docs.example.org/", "javascript://docs.example.org/%0aalert(1)"}) {
    EXPECT_NE(RedirectRefusal(refused, origins), "") << refused;
  }
  // An allowed origin that does not parse allows nothing.
  EXPECT_NE(RedirectRefusal("https://docs.example.org/", {"docs.example.org"}), "");
}

// A URI holds no byte outside ASCII: the Location carries such bytes percent-encoded, the
// page's own escapes and every other byte as written.
TEST(PageRedirect, TheLocationEncodesEachByteOutsideAscii) {
  // Encoding goes byte by byte, with no need for valid UTF-8: a lone 0xFF becomes %FF. An existing
  // %2F stays as it is instead of turning into %252F. The literal before "evil" is split because
  // its "e" is a hex digit and would otherwise be read as part of the \x8F escape.
  const struct {
    std::string_view target;
    std::string_view location;
  } cases[] = {
      {"/plain?a=b&c=%2F", "/plain?a=b&c=%2F"},
      {"/caf\xC3\xA9", "/caf%C3%A9"},
      {"/\xE2\x80\xAE\xEF\xBC\x8F\xEF\xBC\x8F"
       "evil",
       "/%E2%80%AE%EF%BC%8F%EF%BC%8Fevil"},
      {"https://docs.example.org/\xFF", "https://docs.example.org/%FF"},
  };
  for (const auto& c : cases) EXPECT_EQ(LocationOf(c.target), c.location) << c.target;
}

TEST(PageRedirect, SeeOtherAfterAPostFoundOtherwise) {
  // A 303 tells the client to fetch the target with GET, so the posted form is not sent again.
  EXPECT_EQ(RedirectStatus("POST"), 303u);
  EXPECT_EQ(RedirectStatus("GET"), 302u);
  EXPECT_EQ(RedirectStatus("HEAD"), 302u);
}

}  // namespace
