// The host's command line: every mistake gets a message that names it, and --version and
// --help need no value.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options.h"

namespace {

using Arguments = std::vector<std::string>;

// Each row is a whole command line that must be refused, paired with the complete message. Since
// the text is compared in full, a new --max... option also changes the row that lists the ten
// candidates for --max. The range rows sit at the edges: 257 is one above the 256 allowed, and
// 4294967296 is 2 to the power 32, which would wrap to 0 if it were cut to 32 bits.
TEST(CommandLineMistakes, EachGetsItsOwnMessage) {
  const struct {
    // The list starts with the first option; no program name stands in front of it.
    Arguments arguments;
    // Compared as a C string, so a row may hold CR and LF, but a NUL would cut the expected text
    // short.
    const char* message;
  } cases[] = {
      {{"--port"}, "--port needs a value"},
      {{"--port", "1", "--today"}, "--today needs a value"},
      {{"--frobnicate", "1"}, "unknown option --frobnicate"},
      {{"--port", "1", "--frobnicate"}, "unknown option --frobnicate"},
      {{"--frobnicate=1"}, "unknown option --frobnicate"},
      {{"-x"}, "unknown option -x"},
      {{"--max", "1"},
       "ambiguous option --max (--max-connections, --max-per-client, --max-target, --max-query, "
       "--max-headers, --max-header-bytes, --max-body, --max-form-fields, --max-form-files, "
       "--max-body-total)"},
      {{"--help=yes"}, "--help takes no value"},
      {{"--version=2"}, "--version takes no value"},
      {{"stray"}, "unexpected argument 'stray' (every option starts with --)"},
      {{"--port", "1", "--", "--threads"},
       "unexpected argument '--threads' (every option starts with --)"},
      {{"--port", "80x"}, "--port wants a whole number from 0 to 65535, not '80x'"},
      {{"--port=70000"}, "--port wants a whole number from 0 to 65535, not '70000'"},
      {{"--port", ""}, "--port wants a whole number from 0 to 65535, not ''"},
      {{"--port", "-1"}, "--port wants a whole number from 0 to 65535, not '-1'"},
      {{"--threads", "257"}, "--threads wants a whole number from 1 to 256, not '257'"},
      {{"--max-connections", "4294967296"},
       "--max-connections wants a whole number of at least 1, not '4294967296'"},
      {{"--connection-memory", "100"},
       "--connection-memory wants a whole number of at least 4096, not '100'"},
      {{"--instance-name", "a b"},
       "--instance-name wants letters, digits and !#$%&'*+-.^_`|~ only, not 'a b'"},
      {{"--instance-name", "x\r\nSet-Cookie: y"},
       "--instance-name wants letters, digits and !#$%&'*+-.^_`|~ only, not 'x\r\nSet-Cookie: y'"},
      {{"--user", ""}, "--user wants an account name, not ''"},
      {{"--metrics-path", "metrics"},
       "--metrics-path wants a path beginning with /, not 'metrics'"},
      {{"--health-path", "/a?b"},
       "--health-path wants a path of URL path characters without a query, not '/a?b'"},
      {{"--health-path", "/a b"},
       "--health-path wants a path of URL path characters without a query, not '/a b'"},
      {{"--metrics-path", "/m", "--health-path", "/m"},
       "--metrics-path and --health-path are both /m"},
      {{"--access-log", ""}, "--access-log wants a file name or -, not ''"},
      {{"--drain-delay", "x"}, "--drain-delay wants a whole number of at least 0, not 'x'"},
      {{"--locale", ""}, "--locale wants a locale such as de-DE, not ''"},
      {{"--trusted-proxy", "127.0.0.1,front"},
       "--trusted-proxy wants numeric IPv4 or IPv6 addresses separated by commas, not "
       "'127.0.0.1,front'"},
      {{"--trusted-proxy", ""},
       "--trusted-proxy wants numeric IPv4 or IPv6 addresses separated by commas, not ''"},
      {{"--trusted-proxy", "::1", "--trusted-proxy-header", "X-Proto\r\nX: y"},
       "--trusted-proxy-header wants a header name, not 'X-Proto\r\nX: y'"},
      {{"--trusted-proxy-header", "X-Forwarded-Proto"},
       "--trusted-proxy-header is believed only from --trusted-proxy addresses; name them"},
      {{"--secret-file", ""}, "--secret-file wants a file name, not ''"},
      {{"--data", ""}, "--data wants a folder, not ''"},
      {{"--cookie-secure", "sometimes"}, "--cookie-secure wants auto or always, not 'sometimes'"},
      {{"--cookie-secure", "Always"}, "--cookie-secure wants auto or always, not 'Always'"},
      {{"--static-max-age", "-1"},
       "--static-max-age wants a whole number from 0 to 31536000, not '-1'"},
      {{"--page-cache-bytes", "16M"},
       "--page-cache-bytes wants a whole number from 0 to 68719476736, not '16M'"},
      // A conninfo may hold a secret: its message never quotes it.
      {{"--database", "pkg=postgresql:host=db password=hunter2"},
       "--database wants a conninfo without a password (libpq's passfile or peer "
       "authentication) for database pkg; its conninfo holds a password"},
      {{"--database", "pkg=mysql:hunter2"},
       "--database wants sqlite:, sqlite-rw: or postgresql: "
       "after pkg="},
      {{"--database", "a=sqlite:x.db", "--database", "a=sqlite:y.db"},
       "--database wants one definition of a"},
  };
  // The checks are EXPECT, not ASSERT, so one wrong row does not hide the rows after it.
  for (const auto& c : cases) {
    // A fresh string for each row, so a message left by the row before cannot pass for this one's.
    std::string error;
    EXPECT_FALSE(hx::host::ParseOptions(c.arguments, "site", error)) << c.message;
    EXPECT_EQ(error, c.message);
  }
}

// Both flags are accepted without a value, while the table above refuses --help=yes and
// --version=2. The short form -h is known, though -x is not.
TEST(CommandLine, VersionAndHelpTakeNoValue) {
  std::string error;
  const auto version = hx::host::ParseOptions({"--version"}, "site", error);
  // ASSERT rather than EXPECT, because the lines below dereference the result, which holds no
  // options after a refusal.
  ASSERT_TRUE(version) << error;
  EXPECT_TRUE(version->version);
  EXPECT_FALSE(version->help);

  // --port consumes 9000, so -h is read as the next option and not as a value.
  const auto help = hx::host::ParseOptions({"--port", "9000", "-h"}, "site", error);
  ASSERT_TRUE(help) << error;
  EXPECT_TRUE(help->help);
  EXPECT_FALSE(help->version);
  EXPECT_NE(hx::host::Usage("site").find("--version"), std::string::npos);
}

// Three spellings in one command line: name and value joined by =, a shortened name with its value
// in the next argument, and a joined value that has colons of its own. --thr is enough for
// --threads because no other option begins that way; --max in the table above fits ten and is
// refused.
TEST(CommandLine, TakesTheJoinedFormAndUnambiguousPrefixes) {
  std::string error;
  const auto options =
      hx::host::ParseOptions({"--port=9000", "--thr", "3", "--bind=::1"}, "site", error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->server.port, 9000);
  EXPECT_EQ(options->server.threads, 3u);
  EXPECT_EQ(options->server.bindAddress, "::1");
  EXPECT_FALSE(options->version);
}

// --trusted-proxy and --max-body are complete names and also the beginnings of
// --trusted-proxy-header and --max-body-total. An exact name must win over the prefix rule, or
// both would be refused as ambiguous.
TEST(CommandLine, TakesTheFrontsAndTheBodyLimits) {
  std::string error;
  const auto options = hx::host::ParseOptions(
      {"--trusted-proxy=127.0.0.1,::1", "--trusted-proxy-header", "X-Forwarded-Proto", "--max-body",
       "5", "--body-timeout", "0", "--max-body-total", "7"},
      "site", error);
  ASSERT_TRUE(options) << error;
  // The value is split at commas only and keeps its order, so the colons of ::1 stay inside the
  // second address.
  EXPECT_EQ(options->server.trustedProxies, (std::vector<std::string>{"127.0.0.1", "::1"}));
  // The header is accepted here because addresses are named as well; the table above refuses it
  // alone.
  EXPECT_EQ(options->server.trustedProxyHeader, "X-Forwarded-Proto");
  // The limits get different numbers, 5 here and 7 for the total, so that a mix-up of the two
  // fields would show.
  EXPECT_EQ(options->server.limits.maxBody, 5u);
  // Zero is a value this option accepts, and it arrives as zero instead of being replaced by a
  // default.
  EXPECT_EQ(options->server.limits.bodyTimeoutSeconds, 0u);
  EXPECT_EQ(options->server.limits.maxBufferedBodies, 7u);
}

// Without the option the age is 0 seconds. A given value is stored in seconds as it stands, so
// 3600 is one hour; the table above shows that negative values are refused.
TEST(CommandLine, StaticMaxAgeIsRevalidationUnlessGiven) {
  std::string error;
  const auto defaults = hx::host::ParseOptions({}, "site", error);
  ASSERT_TRUE(defaults) << error;
  EXPECT_EQ(defaults->staticMaxAgeSeconds, 0u);
  const auto given = hx::host::ParseOptions({"--static-max-age=3600"}, "site", error);
  ASSERT_TRUE(given) << error;
  EXPECT_EQ(given->staticMaxAgeSeconds, 3600u);
}

TEST(CommandLine, ThePageCacheHasSixteenMebibytesUnlessGiven) {
  std::string error;
  const auto defaults = hx::host::ParseOptions({}, "site", error);
  ASSERT_TRUE(defaults) << error;
  // 16 shifted left by 20 bits is 16777216 bytes. The count is in plain bytes, and the table above
  // refuses a suffix such as 16M.
  EXPECT_EQ(defaults->pageCacheBytes, std::size_t{16} << 20);
  // Zero is the lower end of the accepted range, not a mistake, and it must not fall back to the
  // default.
  const auto off = hx::host::ParseOptions({"--page-cache-bytes=0"}, "site", error);
  ASSERT_TRUE(off) << error;
  EXPECT_EQ(off->pageCacheBytes, 0u);
  EXPECT_NE(hx::host::Usage("site").find("--page-cache-bytes BYTES"), std::string::npos)
      << hx::host::Usage("site");
}

// Checks the default, the explicit choice and a repeated option. The words are matched in lower
// case only, as the row with Always in the table shows.
TEST(CommandLine, CookiesAreSecureOverHttpsUnlessAlwaysIsAsked) {
  std::string error;
  const auto defaults = hx::host::ParseOptions({}, "site", error);
  ASSERT_TRUE(defaults) << error;
  EXPECT_EQ(defaults->cookieSecure, hx::host::CookieSecure::Auto);
  EXPECT_TRUE(defaults->secretFile.empty());
  const auto always = hx::host::ParseOptions(
      {"--cookie-secure", "always", "--secret-file", "/etc/hxhost/secret"}, "site", error);
  ASSERT_TRUE(always) << error;
  EXPECT_EQ(always->cookieSecure, hx::host::CookieSecure::Always);
  EXPECT_EQ(always->secretFile, "/etc/hxhost/secret");
  // When the option is given twice the last one counts: always, then auto, gives Auto. --database
  // differs, since a second definition of the same name is refused.
  const auto back =
      hx::host::ParseOptions({"--cookie-secure=always", "--cookie-secure=auto"}, "site", error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->cookieSecure, hx::host::CookieSecure::Auto);
  // The help says what a missing file means for a front of several hosts.
  const std::string usage = hx::host::Usage("site");
  // Each phrase is searched for as one run of characters, so a line break put inside it in the
  // help text fails the test just as a rewording does.
  EXPECT_NE(usage.find("Hosts behind one front share one"), std::string::npos) << usage;
  EXPECT_NE(usage.find("holds only on the process that made it"), std::string::npos) << usage;
}

// An empty folder name stands for no folder. The table above refuses an empty --data value, so the
// two cases cannot be confused.
TEST(CommandLine, PagesReadADataFolderOnlyWhenOneIsNamed) {
  std::string error;
  const auto defaults = hx::host::ParseOptions({}, "site", error);
  ASSERT_TRUE(defaults) << error;
  EXPECT_TRUE(defaults->data.empty());
  const auto named = hx::host::ParseOptions({"--data=/srv/docs"}, "site", error);
  ASSERT_TRUE(named) << error;
  EXPECT_EQ(named->data, "/srv/docs");
}

// --database may be repeated with different names, and the definitions keep their order. In the
// joined form the first = ends the option's name and the second ends the database's name:
// --database=notes=sqlite-rw:n.db gives notes and sqlite-rw:n.db.
TEST(CommandLine, PagesReachTheDatabasesNamed) {
  std::string error;
  const auto named = hx::host::ParseOptions(
      {"--database", "packages=sqlite:/srv/p.db", "--database=notes=sqlite-rw:n.db"}, "site",
      error);
  ASSERT_TRUE(named) << error;
  // ASSERT, because the lines below index both entries.
  ASSERT_EQ(named->databases.size(), 2u);
  EXPECT_EQ(named->databases[0].name, "packages");
  // The target is what follows the scheme; sqlite: itself is not part of it.
  EXPECT_EQ(named->databases[0].target, "/srv/p.db");
  // The scheme alone decides about writing: sqlite: gives a read-only entry, sqlite-rw: a writable
  // one.
  EXPECT_FALSE(named->databases[0].writable);
  EXPECT_EQ(named->databases[1].name, "notes");
  EXPECT_TRUE(named->databases[1].writable);
}

// The second argument of Usage is the libraries' default folder. When it is left out, the help
// describes the place in words instead of printing an empty path.
TEST(CommandLine, TheLibrariesDefaultIsNamedInTheHelp) {
  EXPECT_NE(hx::host::Usage("site", "/opt/halvex/lib").find("(default /opt/halvex/lib)"),
            std::string::npos);
  EXPECT_NE(hx::host::Usage("site").find("(default beside this program)"), std::string::npos);
}

}  // namespace
