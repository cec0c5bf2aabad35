/*
 * Decides from one header whether a POST may be taken: the first present of Sec-Fetch-Site, Origin
 * and Referer settles it alone. The last two are parsed to scheme, host and port and compared with
 * the same parse of the Host header, so letter case and a default port left out make no
 * difference. Text that does not parse matches nothing.
 */
#include "post_origin.h"

#include <string>

namespace hx::host {
namespace {

struct SiteOrigin {
  std::string scheme;  // lower case
  std::string host;    // lower case; an IPv6 address keeps its brackets
  unsigned port = 0;

  bool operator==(const SiteOrigin&) const = default;
};

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return lower;
}

unsigned DefaultPort(std::string_view scheme) {
  return scheme == "https" ? 443 : 80;
}

// host [":" port], as in a Host header or a URL's authority; a port left empty is the scheme's.
std::optional<SiteOrigin> ParseAuthority(std::string_view authority, std::string scheme) {
  SiteOrigin origin;
  origin.scheme = std::move(scheme);
  std::string_view host = authority;
  std::string_view port;
  const std::size_t close = authority.find(']');
  // Brackets are handled first because an IPv6 address has colons of its own: "[::1]:8080" splits
  // into "[::1]" and "8080".
  if (!authority.empty() && authority.front() == '[') {
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(0, close + 1);
    const std::string_view rest = authority.substr(close + 1);
    if (!rest.empty() && rest.front() != ':') return std::nullopt;
    if (!rest.empty()) port = rest.substr(1);
  } else if (const std::size_t colon = authority.find(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    // With a second colon, as in "a:b:1", the port is "b:1", which the digit check below refuses.
    port = authority.substr(colon + 1);
  }
  if (host.empty()) return std::nullopt;
  for (const char c : host) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7f || c == '@' || c == '\\' || c == '/') return std::nullopt;
  }
  origin.host = Lower(host);
  origin.port = DefaultPort(origin.scheme);
  if (!port.empty()) {
    // Five digits reach 99999 at most, so the number cannot overflow before its range is checked.
    if (port.size() > 5) return std::nullopt;
    unsigned number = 0;
    for (const char c : port) {
      if (c < '0' || c > '9') return std::nullopt;
      number = number * 10 + static_cast<unsigned>(c - '0');
    }
    if (number == 0 || number > 65535) return std::nullopt;
    origin.port = number;
  }
  return origin;
}

// scheme "://" authority, then (for a Referer) anything from a '/', '?' or '#' on.
std::optional<SiteOrigin> ParseUrlOrigin(std::string_view url, bool pathAllowed) {
  const std::size_t separator = url.find("://");
  if (separator == std::string_view::npos) return std::nullopt;
  const std::string scheme = Lower(url.substr(0, separator));
  if (scheme != "http" && scheme != "https") return std::nullopt;
  std::string_view authority = url.substr(separator + 3);
  const std::size_t end = authority.find_first_of("/?#");
  if (end != std::string_view::npos) {
    // An Origin has no path, so even a trailing "/" refuses it, while a Referer is cut there.
    if (!pathAllowed) return std::nullopt;
    authority = authority.substr(0, end);
  }
  return ParseAuthority(authority, scheme);
}

bool SameSite(const std::optional<SiteOrigin>& claimed, std::string_view host, bool https) {
  const auto ours = ParseAuthority(host, https ? "https" : "http");
  // Two addresses that both fail to parse must not count as the same site.
  return claimed && ours && *claimed == *ours;
}

}  // namespace

bool PostOriginAllowed(const PostOrigin& headers, std::string_view host, bool https) {
  // A value of "same-site", as from a sibling subdomain, is refused here, and a matching Origin
  // does not change that.
  if (headers.secFetchSite) {
    const std::string site = Lower(*headers.secFetchSite);
    return site == "same-origin" || site == "none";
  }
  if (headers.origin) return SameSite(ParseUrlOrigin(*headers.origin, false), host, https);
  if (headers.referer) return SameSite(ParseUrlOrigin(*headers.referer, true), host, https);
  return true;
}

}  // namespace hx::host
