#pragma once

// Form tokens: proof that a POST comes from a form this host gave the same browser, for the
// page it posts to, lately. A token is an HMAC-SHA-256 over the host secret, the browser's
// random value (kept in a cookie the host sets), the target path and an hour's window.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "cookies.h"
#include "host_secret.h"

namespace hx::host {

// A token holds through the window it was made in and the next one, so one made just before
// the turn of a window still posts for a full window.
inline constexpr std::chrono::seconds kFormTokenWindow = std::chrono::hours(1);

// The form field and the request header that carry a form token.
inline constexpr char kFormTokenField[] = "hx_token";
inline constexpr char kFormTokenHeader[] = "X-Form-Token";

// What the host needs to make and check form tokens and their cookie: one per host process.
struct FormSecurity {
  // The key of the tokens; without --secret-file, one of this process's own.
  HostSecret secret = HostSecret::Random();
  // The --cookie-secure setting.
  CookieSecure cookieSecure = CookieSecure::Auto;
};

// A fresh browser value: 32 random bytes as 43 base64url characters (a cookie value, safe in a
// URL and a form field).
std::string NewBrowserValue();

// True when the text has the shape NewBrowserValue gives (so a browser's cookie that does not
// is replaced, never fed to a token).
bool IsBrowserValue(std::string_view text);

// The name of the browser cookie: "__Host-hx_browser" over HTTPS, "hx_browser" otherwise.
std::string_view BrowserCookieName(bool https);

// The Set-Cookie header value of the browser cookie (HttpOnly, SameSite=Lax, Path=/, for the
// browser's session; Secure and the __Host- name over HTTPS).
std::string BrowserCookieHeader(std::string_view browserValue, const CookieContext& context);

// The form token for a POST to the path (as the client sends it, without the query) from the
// browser of that value, made at the time given: 43 base64url characters.
std::string MakeFormToken(const HostSecret& secret, std::string_view browserValue,
                          std::string_view path, std::chrono::system_clock::time_point now);

// True when the token is the one MakeFormToken gives for this browser and path in the window
// of now or the one before; compared in constant time. A browser value of the wrong shape
// never checks.
bool CheckFormToken(const HostSecret& secret, std::string_view browserValue, std::string_view path,
                    std::string_view token, std::chrono::system_clock::time_point now);

}  // namespace hx::host
