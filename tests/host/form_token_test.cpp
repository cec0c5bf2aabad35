// Form tokens: which tokens a POST is taken with, the browser cookie they stand on, and where
// a POST may come from.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "form_token.h"
#include "host_secret.h"
#include "post_origin.h"

namespace {

using namespace std::chrono_literals;
using hx::host::CheckFormToken;
using hx::host::HostSecret;
using hx::host::MakeFormToken;
using Clock = std::chrono::system_clock;

// A moment a quarter into a window, so "an hour later" is the next window.
const Clock::time_point kNow = Clock::time_point(123 * 1h + 15min);

// The token is made at 123 h 15 min after the epoch and holds for its own hour and the next. 44
// minutes on is 123:59, and 1 h 44 min on is 124:59, still taken; 1 h 45 min on is 125:00, two
// windows away, and refused. A check at 122:15 fails as well, because a token from a later window
// is not taken.
TEST(FormToken, TakenForItsPageBrowserAndWindowOnly) {
  const HostSecret secret = HostSecret::Random();
  const std::string browser = hx::host::NewBrowserValue();
  const std::string token = MakeFormToken(secret, browser, "/book", kNow);
  std::string tampered = token;
  // Switching to B when the character is already A guarantees a real change. Index 10 is well
  // inside the 43 characters, where all six bits count; the last character has spare bits (43 × 6
  // = 258 for 256), so a change there might alter no byte.
  tampered[10] = tampered[10] == 'A' ? 'B' : 'A';
  const struct {
    const char* what;
    // Held by value, so one row can carry a fresh random secret beside copies of the shared one.
    HostSecret secret;
    std::string browser;
    std::string path;
    // The last two rows make their token from the same bad browser value it is checked with, so a
    // mismatch between the two cannot explain the refusal: the value itself has to be turned down.
    std::string token;
    Clock::time_point checked;
    bool accepted;
  } cases[] = {
      {"the right one", secret, browser, "/book", token, kNow, true},
      {"at the end of its window", secret, browser, "/book", token, kNow + 44min, true},
      {"in the next window", secret, browser, "/book", token, kNow + 1h, true},
      {"at the end of the next window", secret, browser, "/book", token, kNow + 1h + 44min, true},
      {"stale: two windows on", secret, browser, "/book", token, kNow + 1h + 45min, false},
      {"stale: a day on", secret, browser, "/book", token, kNow + 24h, false},
      {"made in the window after", secret, browser, "/book", token, kNow - 1h, false},
      {"another page's", secret, browser, "/other", token, kNow, false},
      {"the page with a query", secret, browser, "/book?x=1", token, kNow, false},
      {"another browser's", secret, hx::host::NewBrowserValue(), "/book", token, kNow, false},
      {"another host's", HostSecret::Random(), browser, "/book", token, kNow, false},
      {"tampered", secret, browser, "/book", tampered, kNow, false},
      {"empty", secret, browser, "/book", "", kNow, false},
      {"one character short", secret, browser, "/book", token.substr(1), kNow, false},
      {"one character long", secret, browser, "/book", token + "A", kNow, false},
      {"twice over", secret, browser, "/book", token + token, kNow, false},
      {"no browser value", secret, "", "/book", MakeFormToken(secret, "", "/book", kNow), kNow,
       false},
      {"a browser value of the wrong shape", secret, "x", "/book",
       MakeFormToken(secret, "x", "/book", kNow), kNow, false},
  };
  for (const auto& c : cases) {
    // An EXPECT lets the remaining rows run after one fails, and the label tells which row it was.
    EXPECT_EQ(CheckFormToken(c.secret, c.browser, c.path, c.token, c.checked), c.accepted)
        << c.what;
  }
}

TEST(FormToken, IsTheHmacOfItsFieldsAndSafeInAUrl) {
  // A secret file of the bytes 0 to 31; the expected token is HMAC-SHA-256 under them over the
  // length-prefixed fields, computed apart from this code, so hosts of different builds that
  // share a secret file take each other's tokens.
  char folder[] = "/tmp/hx-token-XXXXXX";
  // mkdtemp writes the chosen name over the X's, hence a writable array and not a pointer to a
  // literal. It returns null on failure, and the assert then ends the test before a path is built
  // on it.
  ASSERT_TRUE(::mkdtemp(folder));
  const std::filesystem::path file = std::filesystem::path(folder) / "secret";
  {
    // The stream has a block of its own so that it is flushed and closed before the file is read
    // back.
    std::ofstream out(file);
    // 32 bytes as 64 hex digits and a newline make 65 characters, the size the host program test
    // expects of a secret file the host created.
    out << "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f\n";
  }
  // Sets the mode to exactly 0400, since the umask may leave the file readable by others, which
  // the host refuses at start. It follows the write because an ordinary user could not open a
  // read-only file for output.
  std::filesystem::permissions(file, std::filesystem::perms::owner_read);
  const HostSecret secret = hx::host::ReadOrCreateSecretFile(file);
  // The secret is in memory by now, so the folder can go before the assertions and is not left
  // behind if one fails.
  std::filesystem::remove_all(folder);
  // 43 characters is the length of 32 bytes in unpadded base64: 256 bits / 6, rounded up.
  const std::string browser(43, 'A');
  EXPECT_EQ(MakeFormToken(secret, browser, "/book", Clock::time_point(123h)),
            "b71OTalyytyfUm7c-aKz-toIhWd7eG9qNHO1hCqu78s");

  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const std::string value = hx::host::NewBrowserValue();
    EXPECT_TRUE(hx::host::IsBrowserValue(value)) << value;
    // Checks the alphabet without relying on IsBrowserValue; npos means no character lies outside
    // it.
    EXPECT_EQ(value.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                      "0123456789-_"),
              std::string::npos);
    // insert reports false for a value already in the set, so the 50 rounds must give 50 different
    // values.
    EXPECT_TRUE(seen.insert(value).second);
    // The space, slash and percent sign in the path must not show up in the token.
    const std::string token = MakeFormToken(secret, value, "/a b/%3C", kNow);
    EXPECT_TRUE(hx::host::IsBrowserValue(token)) << token;  // the same 43 URL-safe characters
  }
  // Wrong lengths, and characters outside the alphabet: "=" is base64 padding and ";" would end a
  // cookie's value.
  for (const char* notOne : {"", "short", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=",
                             "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA;",
                             "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"}) {
    EXPECT_FALSE(hx::host::IsBrowserValue(notOne)) << notOne;
  }
}

// Browsers accept a __Host- cookie only with Secure, Path=/ and no Domain, so the prefix goes with
// HTTPS and the header names no Domain.
TEST(BrowserCookie, HttpOnlyLaxAndOverHttpsSecureUnderTheHostPrefix) {
  const std::string value = hx::host::NewBrowserValue();
  EXPECT_EQ(hx::host::BrowserCookieHeader(value, {}),
            "hx_browser=" + value + "; Path=/; HttpOnly; SameSite=Lax");
  EXPECT_EQ(hx::host::BrowserCookieHeader(value, {.https = true}),
            "__Host-hx_browser=" + value + "; Path=/; Secure; HttpOnly; SameSite=Lax");
  // Always adds Secure on a plain HTTP request but leaves the name unprefixed: the name follows
  // the request's scheme, not the Secure attribute.
  EXPECT_EQ(hx::host::BrowserCookieHeader(value, {.secureMode = hx::host::CookieSecure::Always}),
            "hx_browser=" + value + "; Path=/; Secure; HttpOnly; SameSite=Lax");
  // These names must match those in the headers above, or a cookie that was set would not be found
  // again.
  EXPECT_EQ(hx::host::BrowserCookieName(false), "hx_browser");
  EXPECT_EQ(hx::host::BrowserCookieName(true), "__Host-hx_browser");
}

// The first header present decides, in the order Sec-Fetch-Site, Origin, Referer; a POST with none
// of them is allowed.
TEST(PostOrigin, OnlyThisSiteOrABrowserThatSaysNothingMayPost) {
  using hx::host::PostOrigin;
  const struct {
    const char* what;
    // A header sent empty differs from one not sent: an empty Origin is refused, while an absent
    // one leaves the decision to the next header.
    PostOrigin headers;
    const char* host;
    bool https;
    bool allowed;
  } cases[] = {
      {"same-origin", {.secFetchSite = "same-origin"}, "example.org", false, true},
      {"typed or bookmarked", {.secFetchSite = "none"}, "example.org", false, true},
      {"same-site", {.secFetchSite = "same-site"}, "example.org", false, false},
      {"cross-site", {.secFetchSite = "cross-site"}, "example.org", false, false},
      {"Sec-Fetch-Site empty", {.secFetchSite = ""}, "example.org", false, false},
      {"Sec-Fetch-Site unknown", {.secFetchSite = "same"}, "example.org", false, false},
      {"Sec-Fetch-Site decides over Origin",
       {.secFetchSite = "cross-site", .origin = "http://example.org"},
       "example.org",
       false,
       false},
      {"neither sent", {}, "example.org", false, true},
      {"Origin this site", {.origin = "http://example.org:8080"}, "example.org:8080", false, true},
      {"Origin in capitals",
       {.origin = "HTTP://Example.ORG:8080"},
       "example.org:8080",
       false,
       true},
      {"Origin with the default port",
       {.origin = "http://example.org"},
       "example.org:80",
       false,
       true},
      {"Origin with the HTTPS port",
       {.origin = "https://example.org:443"},
       "example.org",
       true,
       true},
      {"Origin over the other scheme",
       {.origin = "https://example.org"},
       "example.org",
       false,
       false},
      {"Origin over HTTP to HTTPS", {.origin = "http://example.org"}, "example.org", true, false},
      {"Origin another port",
       {.origin = "http://example.org:8081"},
       "example.org:8080",
       false,
       false},
      {"Origin another host", {.origin = "http://evil.example"}, "example.org", false, false},
      {"Origin a longer host",
       {.origin = "http://example.org.evil.example"},
       "example.org",
       false,
       false},
      {"Origin with a user",
       {.origin = "http://example.org@evil.example"},
       "example.org",
       false,
       false},
      {"Origin null", {.origin = "null"}, "example.org", false, false},
      {"Origin empty", {.origin = ""}, "example.org", false, false},
      {"Origin with a path", {.origin = "http://example.org/"}, "example.org", false, false},
      {"Origin without a scheme", {.origin = "example.org"}, "example.org", false, false},
      {"Origin of another scheme", {.origin = "ftp://example.org"}, "example.org", false, false},
      {"Origin port 0", {.origin = "http://example.org:0"}, "example.org:0", false, false},
      {"Origin port too large",
       {.origin = "http://example.org:65616"},
       "example.org:80",
       false,
       false},
      {"Origin IPv6", {.origin = "http://[::1]:8080"}, "[::1]:8080", false, true},
      {"Origin IPv6 another port", {.origin = "http://[::1]:8081"}, "[::1]:8080", false, false},
      {"Origin with no Host", {.origin = "http://example.org"}, "", false, false},
      {"Origin decides over Referer",
       {.origin = "http://evil.example", .referer = "http://example.org/form"},
       "example.org",
       false,
       false},
      {"Referer this site",
       {.referer = "http://example.org:8080/form?day=3#top"},
       "example.org:8080",
       false,
       true},
      {"Referer without a path", {.referer = "https://example.org"}, "example.org", true, true},
      {"Referer another site",
       {.referer = "http://evil.example/example.org"},
       "example.org",
       false,
       false},
      {"Referer with a user",
       {.referer = "http://example.org@evil.example/"},
       "example.org",
       false,
       false},
      {"Referer a bare path", {.referer = "/form"}, "example.org", false, false},
  };
  for (const auto& c : cases) {
    // Port 65616 is 65536 + 80, so a parser that wrapped at 16 bits would take it for the Host's
    // port 80. A Referer may carry a path, query and fragment, whereas an Origin with even a
    // trailing slash is refused.
    EXPECT_EQ(hx::host::PostOriginAllowed(c.headers, c.host, c.https), c.allowed) << c.what;
  }
}

}  // namespace
