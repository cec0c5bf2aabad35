// The host's pure text rules: request paths, query decoding, escaping, static file names and
// the command line.

#include <gtest/gtest.h>

#include "hx/escape.h"
#include "options.h"
#include "request_target.h"
#include "static_files.h"

namespace {

using hx::host::DecodeQuery;
using hx::host::IsValidPath;
using hx::host::QueryParameters;

// A path passes when it starts with a slash and each percent sign in it is followed by two hex
// digits of either case: "/%7e%7E" passes, "/%4" and "/%4g" do not. The check looks at the text as
// written and does not decode it first, which is why an escaped quote passes and a raw one fails.
TEST(RequestPath, OnlyCharactersThatMayStandInAPathPass) {
  const struct {
    // A string_view carries its own length, so one case can hold a NUL byte: the four characters
    // of "/a\0b" are all checked. As a plain C string the same literal would end after "/a" and
    // count as valid.
    std::string_view path;
    bool valid;
  } cases[] = {
      {"/", true},
      {"/treeview", true},
      {"/a/b.c-d_e~f", true},
      {"/x%22%3E", true},  // escaped, so still safe to write into a link
      {"/!$&'()*+,;=:@", true},
      {"/%7e%7E", true},
      {"", false},
      {"treeview", false},  // not absolute
      {"http://host/", false},
      {"/a\"b", false},
      {"/a<b", false},
      {"/a>b", false},
      {"/a b", false},
      {"/a\\b", false},
      {"/a`b", false},
      {"/a{b}", false},
      {"/a|b", false},
      {"/a^b", false},
      {"/a[b]", false},
      {"/a#b", false},
      {"/caf\xC3\xA9", false},  // bytes above 127 must come escaped
      {std::string_view("/a\0b", 4), false},
      {"/a\tb", false},
      {"/%", false},
      {"/%4", false},
      {"/%zz", false},
      {"/%4g", false},
      {"/a%2", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidPath(c.path), c.valid) << c.path;
}

// The first question mark divides the target and belongs to neither part; a later one stays in the
// query. "/tree?Node=a?b&x=1" gives "/tree" and "Node=a?b&x=1", still undecoded. Without a
// question mark the whole target is the path and the query is empty.
TEST(RequestPath, SplitsAtTheFirstQuestionMark) {
  const auto target = hx::host::SplitTarget("/tree?Node=a?b&x=1");
  EXPECT_EQ(target.path, "/tree");
  EXPECT_EQ(target.query, "Node=a?b&x=1");
  EXPECT_EQ(hx::host::SplitTarget("/tree").query, "");
}

// The query is cut at ampersands, then each piece at its first equals sign, so "a=x=y" is the name
// a with the value "x=y". Empty pieces vanish, as in "&&a=1&", but "=b" counts as a parameter with
// an empty name, and "flag" as one with an empty value. A plus becomes a space in names and
// values, while "%2B" yields a real plus, so the result of an escape must not be read as a plus
// again.
TEST(QueryDecoding, DecodesNamesAndValuesInOrder) {
  const struct {
    std::string_view query;
    // The comparison covers order and repeats: "a=1&b=2&a=3" must give three entries, with neither
    // value of a overwritten or moved beside the other.
    QueryParameters expected;
  } cases[] = {
      {"", {}},
      {"a=1", {{"a", "1"}}},
      {"a=1&b=2&a=3", {{"a", "1"}, {"b", "2"}, {"a", "3"}}},
      {"q=a+b%20c", {{"q", "a b c"}}},
      {"q=%2B", {{"q", "+"}}},
      {"flag", {{"flag", ""}}},
      {"a=&=b", {{"a", ""}, {"", "b"}}},
      {"&&a=1&", {{"a", "1"}}},
      {"a=x=y", {{"a", "x=y"}}},
      {"Node=%22%3E%3Cb%3E", {{"Node", "\"><b>"}}},
      {"n=caf%C3%A9", {{"n", "caf\xC3\xA9"}}},
      {"n=%F0%9F%8C%B3", {{"n", "\xF0\x9F\x8C\xB3"}}},
      {"my+name=1", {{"my name", "1"}}},
  };
  for (const auto& c : cases) {
    const auto decoded = DecodeQuery(c.query);
    // This must be an ASSERT, because the next line dereferences the result. An empty query passes
    // it as well: it succeeds with no parameters, which differs from a refused query.
    ASSERT_TRUE(decoded) << c.query;
    EXPECT_EQ(*decoded, c.expected) << c.query;
  }
}

// One bad piece refuses the whole query: "a=1&b=%" yields no result at all instead of the
// parameter a alone. Names are held to the same rules as values, as "%zz=1" shows. UTF-8 is
// checked on the decoded bytes, so "%C3%28" fails although both escapes are well formed: after C3
// a byte from 80 to BF has to follow, and 28 is not one.
TEST(QueryDecoding, RefusesMalformedEscapesAndInvalidUtf8) {
  for (const std::string_view query : {
           "a=%", "a=%4", "a=%zz", "a=%4g", "a=1&b=%", "%zz=1",
           "a=%C3",           // truncated sequence
           "a=%C3%28",        // bad continuation
           "a=%C0%80",        // overlong NUL
           "a=%E0%80%AF",     // overlong slash
           "a=%ED%A0%80",     // surrogate
           "a=%F4%90%80%80",  // above U+10FFFF
           "a=%FF", "a=%80",  // no lead byte
           "a=caf\xC3",       // raw bytes count too
       }) {
    EXPECT_FALSE(DecodeQuery(query)) << query;
  }
}

// Both kinds of quote are escaped, so the text fits an attribute quoted either way. An ampersand
// of the source text is escaped once, and those that the escaping itself adds are left alone;
// otherwise "<" would end up as "&amp;lt;".
TEST(Escaping, MarkupAndLinkTexts) {
  EXPECT_EQ(hx::HtmlEscape("a<b>\"c\"&'d'"), "a&lt;b&gt;&quot;c&quot;&amp;&#39;d&#39;");
  EXPECT_EQ(hx::HtmlEscape("plain text"), "plain text");
  EXPECT_EQ(hx::PercentEncodeComponent("a-b._~Z9"), "a-b._~Z9");
  // Encoding goes byte by byte, so the two UTF-8 bytes C3 A9 become two escapes. A space becomes
  // %20, not a plus, and "&" and "=" are encoded so that a value cannot begin another query
  // parameter.
  EXPECT_EQ(hx::PercentEncodeComponent("a b&c=\"<>\xC3\xA9"), "a%20b%26c%3D%22%3C%3E%C3%A9");
}

// The content type comes from the last extension, compared with its case: ".css" is known, ".CSS"
// is not. The path is judged without decoding, so a percent sign is refused instead of being
// turned into a dot or a slash. A name that begins with a dot is refused too, as are empty
// segments such as the one in "//etc/passwd.txt".
TEST(StaticFiles, OnlyNamesOfKnownTypes) {
  const struct {
    std::string_view path;
    const char* type;  // nullptr: refused
  } cases[] = {
      {"/style.css", "text/css; charset=utf-8"},
      {"/images/tv_plus.gif", "image/gif"},
      {"/images/icons/folder-16.png", "image/png"},
      {"/favicon.ico", "image/vnd.microsoft.icon"},
      {"/readme.txt", "text/plain; charset=utf-8"},
      {"/", nullptr},
      {"/style", nullptr},
      {"/style.CSS", nullptr},
      {"/style.css.gif", "image/gif"},  // the last extension names the type
      {"/page.html", "text/html; charset=utf-8"},
      {"/script.js", "text/javascript; charset=utf-8"},
      {"/.css", nullptr},
      {"/.hidden.css", nullptr},
      {"/../style.css", nullptr},
      {"/images/../style.css", nullptr},
      {"/images/./tv_plus.gif", nullptr},
      {"/images/%2e%2e/style.css", nullptr},
      {"/images/..%2fstyle.css", nullptr},
      {"/images%2ftv_plus.gif", nullptr},
      {"/images\\tv_plus.gif", nullptr},
      {"//etc/passwd.txt", nullptr},
      {"/images//tv_plus.gif", nullptr},
      {"/a/b/c/d/e.gif", "image/gif"},
      {"/1/2/3/4/5/6/7/8/9/10/11/12/13/14/15/16/e.gif", nullptr},  // deeper than any site folder
      {"/images/tv plus.gif", nullptr},
  };
  for (const auto& c : cases) {
    const auto type = hx::host::StaticContentType(c.path);
    if (c.type) {
      ASSERT_TRUE(type) << c.path;
      EXPECT_EQ(*type, c.type) << c.path;
    } else {
      // The streamed operands are evaluated just when the expectation fails, and then type holds a
      // value to print.
      EXPECT_FALSE(type) << c.path << " gave " << *type;
    }
  }
}

// Options come as a flat list in which each name is followed by its value. The site folder passed
// beside the list is the fallback, so "--site s" has to win over "default-site" here.
TEST(CommandLine, ReadsEveryOptionAndRefusesMistakes) {
  std::string error;
  const auto options = hx::host::ParseOptions({"--port",
                                               "9000",
                                               "--bind",
                                               "::1",
                                               "--site",
                                               "s",
                                               "--libraries",
                                               "l",
                                               "--date-format",
                                               "dd.MM.yyyy",
                                               "--month-names",
                                               "german",
                                               "--threads",
                                               "2",
                                               "--max-connections",
                                               "50",
                                               "--max-per-client",
                                               "5",
                                               "--idle-timeout",
                                               "3",
                                               "--head-timeout",
                                               "0",
                                               "--max-target",
                                               "100",
                                               "--max-query",
                                               "50",
                                               "--max-headers",
                                               "10",
                                               "--max-header-bytes",
                                               "500",
                                               "--connection-memory",
                                               "16384",
                                               "--drain-timeout",
                                               "2",
                                               "--user",
                                               "nobody"},
                                              "default-site", error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->server.port, 9000);
  EXPECT_EQ(options->server.bindAddress, "::1");
  EXPECT_EQ(options->site, "s");
  EXPECT_EQ(options->libraries, "l");
  EXPECT_EQ(options->dateFormat, "dd.MM.yyyy");
  EXPECT_EQ(options->monthNames, "german");
  EXPECT_EQ(options->server.threads, 2u);
  const auto& limits = options->server.limits;
  EXPECT_EQ(limits.maxConnections, 50u);
  EXPECT_EQ(limits.maxConnectionsPerClient, 5u);
  EXPECT_EQ(limits.idleTimeoutSeconds, 3u);
  EXPECT_EQ(limits.headTimeoutSeconds, 0u);  // 0 turns the deadline off
  EXPECT_EQ(limits.maxTarget, 100u);
  EXPECT_EQ(limits.maxQuery, 50u);
  EXPECT_EQ(limits.maxHeaders, 10u);
  EXPECT_EQ(limits.maxHeaderBytes, 500u);
  // Whether a memory size is accepted depends on the other limits. 16384 is enough here because
  // the target, query and header limits above are small; with the default limits even 32768 is
  // refused, as the list of mistakes below shows.
  EXPECT_EQ(limits.connectionMemory, 16384u);
  EXPECT_EQ(options->drainTimeoutSeconds, 2u);
  EXPECT_EQ(options->user, "nobody");

  const auto defaults = hx::host::ParseOptions({}, "default-site", error);
  ASSERT_TRUE(defaults);
  // Unless --bind says otherwise, the server listens on the loopback address and is reachable just
  // from its own machine.
  EXPECT_EQ(defaults->server.bindAddress, "127.0.0.1");
  EXPECT_EQ(defaults->site, "default-site");
  EXPECT_EQ(defaults->server.limits.headTimeoutSeconds, 10u);
  EXPECT_EQ(defaults->drainTimeoutSeconds, 5u);
  EXPECT_TRUE(defaults->user.empty());
  // The defaults have to meet the rule that given options are held to. Raising a default limit
  // without raising the default memory to match would fail here.
  EXPECT_GE(defaults->server.limits.connectionMemory,
            hx::host::RequiredConnectionMemory(defaults->server.limits));

  // The mistakes are a missing value, a port outside the range, trailing characters after a
  // number, an unknown option, an empty user and a word that is no option. Zero is judged per
  // option: it is refused for --idle-timeout, though --head-timeout accepted it above.
  for (const auto& wrong : std::vector<std::vector<std::string>>{{"--port"},
                                                                 {"--port", "70000"},
                                                                 {"--port", "-1"},
                                                                 {"--port", "80x"},
                                                                 {"--threads", "0"},
                                                                 {"--idle-timeout", "0"},
                                                                 {"--head-timeout", "x"},
                                                                 {"--frobnicate", "1"},
                                                                 {"--user", ""},
                                                                 {"--drain-timeout", "-1"},
                                                                 // too small for the limits
                                                                 {"--connection-memory", "32768"},
                                                                 {"stray"}}) {
    // The string is shared by all cases. Without clearing it, the message of an earlier case would
    // satisfy the check below even if this one reported nothing.
    error.clear();
    EXPECT_FALSE(hx::host::ParseOptions(wrong, "s", error)) << wrong.front();
    EXPECT_FALSE(error.empty());
  }
  EXPECT_NE(hx::host::Usage("s").find("--max-header-bytes"), std::string::npos);
  EXPECT_NE(hx::host::Usage("s").find("--head-timeout"), std::string::npos);
}

}  // namespace
