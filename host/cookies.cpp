/*
 * Builds a Set-Cookie header from a page's name, value and attributes or says why it refuses them,
 * and reads HTTP dates and request Cookie headers back into values. Each check reports its problem
 * as text, empty for none, so SetCookieHeader can run them in turn and keep the first. It joins
 * the pieces without escaping, so the appending must come after all checks. HttpDate and
 * ParseHttpDate share the name tables and one fixed layout. No state is kept between calls.
 */
#include "cookies.h"

#include <array>
#include <cstdio>

#include "http_server.h"

namespace hx::host {
namespace {

// Browsers keep a cookie's name and value to 4096 bytes together, and an attribute's value to
// 1024; past those they drop the cookie without a word, so the page hears of it instead.
constexpr std::size_t kMaxCookieBytes = 4096;
constexpr std::size_t kMaxAttributeBytes = 1024;

// cookie-octet: printable ASCII but blank, '"', ',', ';' and '\'.
bool IsCookieOctet(unsigned char c) {
  return c >= 0x21 && c <= 0x7e && c != '"' && c != ',' && c != ';' && c != '\\';
}

bool IsControl(unsigned char c) {
  return c < 0x20 || c == 0x7f;
}

// A byte named for a message, never the text around it.
std::string Describe(unsigned char c) {
  switch (c) {
    case ' ':
      return "a blank";
    case '"':
      return "'\"' inside";
    case ',':
    case ';':
    case '\\':
      return std::string("'") + static_cast<char>(c) + "'";
    default:
      break;
  }
  std::array<char, 8> hex{};
  std::snprintf(hex.data(), hex.size(), "0x%02X", c);
  return (IsControl(c) ? "a control byte (" : "a byte outside ASCII (") + std::string(hex.data()) +
         ")";
}

// Folds ASCII letters only, whatever the locale. AttributesProblem uses it so that "__host-id" is
// held to the same rules as "__Host-id".
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(text[i]) != lower(prefix[i])) return false;
  }
  return true;
}

std::string PathProblem(std::string_view path) {
  if (path.empty() || path.front() != '/') return "Path must begin with /";
  if (path.size() > kMaxAttributeBytes) return "Path is longer than 1024 bytes";
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    // A ';' would end the attribute and let the rest of the path pass as another one. The cast
    // matters where char is signed: a byte from 0x80 up is negative there and would miss the last
    // test.
    if (c == ';' || IsControl(byte) || byte >= 0x80) return "Path holds " + Describe(byte);
  }
  return {};
}

std::string DomainProblem(std::string_view domain) {
  if (domain.size() > kMaxAttributeBytes) return "Domain is longer than 1024 bytes";
  // One leading dot is set aside for the check only; the header gets the domain as given.
  // ".example.com" is checked as "example.com", and "." leaves nothing and is refused.
  const std::string_view name =
      !domain.empty() && domain.front() == '.' ? domain.substr(1) : domain;
  if (name.empty()) return "Domain names no host";
  for (const char c : name) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '-' || c == '.';
    if (!allowed) {
      return "Domain holds " + Describe(static_cast<unsigned char>(c)) +
             " (a host name is letters, digits, '-' and '.')";
    }
  }
  return {};
}

std::string_view SameSiteText(SameSite sameSite) {
  switch (sameSite) {
    case SameSite::Strict:
      return "Strict";
    case SameSite::None:
      return "None";
    case SameSite::Lax:
      break;
  }
  return "Lax";
}

// Why the attributes are refused for this name, given whether the cookie ends up Secure.
std::string AttributesProblem(std::string_view name, const CookieAttributes& attributes,
                              bool secure) {
  if (std::string problem = PathProblem(attributes.path); !problem.empty()) return problem;
  if (!attributes.domain.empty()) {
    if (std::string problem = DomainProblem(attributes.domain); !problem.empty()) return problem;
  }
  if (attributes.expires) {
    const auto year =
        std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(*attributes.expires))
            .year();
    // HttpDate writes the year in four digits; a fifth would break the layout ParseHttpDate reads,
    // which also refuses years below 1601.
    if (year < std::chrono::year(1601) || year > std::chrono::year(9999)) {
      return "Expires lies outside the years 1601 to 9999";
    }
  }
  if (StartsWithIgnoringCase(name, "__Host-")) {
    // Tests the final flag, not attributes.secure: a page that did not ask for Secure still passes
    // over HTTPS.
    if (!secure) return "a __Host- cookie needs Secure (the request did not come over HTTPS)";
    if (attributes.path != "/") return "a __Host- cookie needs Path=/";
    if (!attributes.domain.empty()) return "a __Host- cookie takes no Domain";
  } else if (StartsWithIgnoringCase(name, "__Secure-") && !secure) {
    return "a __Secure- cookie needs Secure (the request did not come over HTTPS)";
  }
  return {};
}

}  // namespace

std::string CookieNameProblem(std::string_view name) {
  if (name.empty()) return "the cookie has no name";
  if (!IsToken(name)) {
    return "the cookie name may hold only letters, digits and !#$%&'*+-.^_`|~";
  }
  return {};
}

std::string CookieValueProblem(std::string_view value) {
  std::string_view octets = value;
  // The length test keeps a lone '"' from counting as both opening and closing quote; it is then
  // refused as an octet. Two quotes alone pass as an empty value.
  if (octets.size() >= 2 && octets.front() == '"' && octets.back() == '"') {
    octets = octets.substr(1, octets.size() - 2);
  }
  for (const char c : octets) {
    const auto byte = static_cast<unsigned char>(c);
    if (!IsCookieOctet(byte)) {
      return "the cookie value holds " + Describe(byte) +
             "; encode it first, for example with Server.URLEncode";
    }
  }
  return {};
}

std::optional<std::string> SetCookieHeader(std::string_view name, std::string_view value,
                                           const CookieAttributes& attributes,
                                           const CookieContext& context, std::string& error) {
  // Later checks run only while error is empty, so the caller gets the first problem found, and
  // success leaves error empty whatever it held before.
  error = CookieNameProblem(name);
  if (error.empty()) error = CookieValueProblem(value);
  // The '=' is not counted and the limit itself is allowed: a 6-byte name goes with a value of
  // 4090 bytes, but not of 4091.
  if (error.empty() && name.size() + value.size() > kMaxCookieBytes) {
    error = "the cookie's name and value are longer than 4096 bytes";
  }
  // Settled before the attribute check, because the name prefixes depend on it. SameSite=None
  // counts too, since browsers refuse such a cookie without Secure.
  const bool secure = attributes.secure || context.https ||
                      context.secureMode == CookieSecure::Always ||
                      attributes.sameSite == SameSite::None;
  if (error.empty()) error = AttributesProblem(name, attributes, secure);
  if (!error.empty()) return std::nullopt;

  std::string header;
  header.append(name).append("=").append(value);
  header.append("; Path=").append(attributes.path);
  if (!attributes.domain.empty()) header.append("; Domain=").append(attributes.domain);
  // Tests whether an age was given, not its value, so 0 is written as Max-Age=0 and still removes
  // the cookie.
  if (attributes.maxAge) header.append("; Max-Age=").append(std::to_string(*attributes.maxAge));
  if (attributes.expires) header.append("; Expires=").append(HttpDate(*attributes.expires));
  if (secure) header.append("; Secure");
  if (attributes.httpOnly) header.append("; HttpOnly");
  header.append("; SameSite=").append(SameSiteText(attributes.sameSite));
  return header;
}

namespace {

// In the order of weekday::c_encoding, where Sunday is 0. The views cover whole literals, so
// data() ends in a NUL and can go to %s.
constexpr std::array<std::string_view, 7> kWeekdays = {"Sun", "Mon", "Tue", "Wed",
                                                       "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The number of the digits at text[at, at + count), or -1.
int Digits(std::string_view text, std::size_t at, std::size_t count) {
  // Reads without a bounds check, so the caller must have made sure of the length, as
  // ParseHttpDate does. At most four digits are asked for, far from overflowing an int.
  int number = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    number = number * 10 + (text[i] - '0');
  }
  return number;
}

}  // namespace

std::string HttpDate(std::chrono::sys_seconds time) {
  using namespace std::chrono;
  // Rounding down keeps the time of day from going negative before 1970: -1 second becomes day -1
  // and 23:59:59.
  const sys_days day = floor<days>(time);
  const year_month_day date(day);
  const hh_mm_ss clock(time - day);
  const weekday dayOfWeek(day);
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%s, %02u %s %04d %02d:%02d:%02d GMT",
                kWeekdays[dayOfWeek.c_encoding()].data(), static_cast<unsigned>(date.day()),
                kMonths[static_cast<unsigned>(date.month()) - 1].data(),
                static_cast<int>(date.year()), static_cast<int>(clock.hours().count()),
                static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return text.data();
}

std::optional<std::chrono::sys_seconds> ParseHttpDate(std::string_view text) {
  using namespace std::chrono;
  // "Sun, 06 Nov 1994 08:49:37 GMT": every field at its place.
  constexpr std::string_view kShape = "Www, DD Mmm YYYY HH:MM:SS GMT";
  // The length comes first: once it is 29, the fixed positions read here and below all lie inside
  // the text.
  if (text.size() != kShape.size() || text.substr(3, 2) != ", " || text[7] != ' ' ||
      text[11] != ' ' || text[16] != ' ' || text[19] != ':' || text[22] != ':' ||
      text.substr(25) != " GMT") {
    return std::nullopt;
  }
  std::size_t month = 0;
  while (month < kMonths.size() && kMonths[month] != text.substr(8, 3)) ++month;
  const int dayNumber = Digits(text, 5, 2);
  const int yearNumber = Digits(text, 12, 4);
  const int hours = Digits(text, 17, 2);
  const int minutes = Digits(text, 20, 2);
  const int seconds = Digits(text, 23, 2);
  // A field holding a non-digit is -1 and fails here, the year by being below 1601. Day 0 or 31
  // April gets through and is caught by date.ok(). Second 60 is let in for leap seconds: 23:59:60
  // adds up to 00:00:00 of the next day.
  if (month == kMonths.size() || dayNumber < 0 || yearNumber < 1601 || hours < 0 || hours > 23 ||
      minutes < 0 || minutes > 59 || seconds < 0 || seconds > 60) {
    return std::nullopt;
  }
  const year_month_day date{year(yearNumber), std::chrono::month(static_cast<unsigned>(month) + 1),
                            day(static_cast<unsigned>(dayNumber))};
  // Comes before the conversion to sys_days, which would carry 30 February over into March and
  // give a real but different day.
  if (!date.ok()) return std::nullopt;
  const sys_days dayStart(date);
  // The weekday must be the date's: a text that contradicts itself is not a date.
  if (kWeekdays[weekday(dayStart).c_encoding()] != text.substr(0, 3)) return std::nullopt;
  return dayStart + std::chrono::hours(hours) + std::chrono::minutes(minutes) +
         std::chrono::seconds(seconds);
}

std::map<std::string, std::string, std::less<>> ParseCookieHeader(std::string_view header) {
  const auto trim = [](std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
  };
  std::map<std::string, std::string, std::less<>> cookies;
  while (!header.empty()) {
    const std::size_t end = header.find(';');
    const std::string_view pair = header.substr(0, end);
    // Moves on before the pair is examined, so that each continue below still makes progress. A
    // ';' at the very end leaves an empty rest, which ends the loop.
    header = end == std::string_view::npos ? std::string_view() : header.substr(end + 1);
    // Splits at the first '=' only: "a=b=c" is the name a with the value "b=c".
    const std::size_t equals = pair.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view name = trim(pair.substr(0, equals));
    if (name.empty()) continue;
    // Leaves a name already there alone: "a=1; b=2; a=3" gives a the value 1.
    cookies.try_emplace(std::string(name), trim(pair.substr(equals + 1)));
  }
  return cookies;
}

}  // namespace hx::host
