#pragma once

// Cookies: the rules a page's Set-Cookie passes before it leaves the host, and the request's
// Cookie header read into names and values. Pure text work, no I/O.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace hx::host {

// The SameSite attribute of a cookie.
enum class SameSite { Strict, Lax, None };

// When the host marks a cookie Secure by itself (--cookie-secure).
enum class CookieSecure {
  Auto,    // when the request came over HTTPS
  Always,  // on every cookie, for a front that cannot say whether the request was HTTPS
};

// What a page may say of a cookie besides its name and value; the defaults are the safe ones.
struct CookieAttributes {
  // Seconds the cookie lives; 0 or less removes it. Unset: no Max-Age.
  std::optional<std::int64_t> maxAge{};
  // When the cookie expires, written as an HTTP date (see ParseHttpDate for a page's text).
  std::optional<std::chrono::sys_seconds> expires{};
  // Where the browser sends the cookie back: "/" first, no ';', no control byte, ASCII.
  std::string path = "/";
  // The host name the cookie is shared with (letters, digits, '-' and '.'); empty: this host
  // only.
  std::string domain{};
  // Lax by default; None always carries Secure.
  SameSite sameSite = SameSite::Lax;
  // On by default: scripts in the page cannot read the cookie.
  bool httpOnly = true;
  // The page asks for Secure; over HTTPS or with CookieSecure::Always it is set anyway.
  bool secure = false;
};

// What the host knows of the request a cookie answers.
struct CookieContext {
  // The request came over HTTPS (directly, or as a trusted front reports it).
  bool https = false;
  // The --cookie-secure setting.
  CookieSecure secureMode = CookieSecure::Auto;
};

// The value of a Set-Cookie header for the cookie; nothing, with error saying what is wrong,
// when the name is not a token, the value not cookie octets (optionally in double quotes), an
// attribute not what it may be, or a __Host- or __Secure- name without what its prefix
// promises. The error never quotes the value.
std::optional<std::string> SetCookieHeader(std::string_view name, std::string_view value,
                                           const CookieAttributes& attributes,
                                           const CookieContext& context, std::string& error);

// Why a cookie name is refused; empty when it is a token.
std::string CookieNameProblem(std::string_view name);

// Why a cookie value is refused; empty when it is cookie octets, optionally in double quotes.
std::string CookieValueProblem(std::string_view value);

// An HTTP date, "Sun, 06 Nov 1994 08:49:37 GMT", for a time in the years 1601 to 9999.
std::string HttpDate(std::chrono::sys_seconds time);

// The time of an HTTP date in that form (IMF-fixdate, the only one a page writes); nothing
// when the text is not one or names no real day.
std::optional<std::chrono::sys_seconds> ParseHttpDate(std::string_view text);

// A request's Cookie header as names and their values: pairs separated by ';', blanks around
// each name and value dropped, the first of a repeated name kept, pairs without '=' or a name
// skipped. Values are kept as sent, double quotes included.
std::map<std::string, std::string, std::less<>> ParseCookieHeader(std::string_view header);

}  // namespace hx::host
