#include "response_rules.h"

#include <algorithm>
#include <charconv>

#include "http_server.h"
#include "hx/text.h"

namespace hx::host {
namespace {

bool IsControl(unsigned char c) {
  return c < 0x20 || c == 0x7f;
}

// A byte that no redirect target holds: a blank or control byte (a browser drops tab and line
// breaks from an address, so "/\t/evil" reads as "//evil"), DEL, or "\" (which browsers read as
// "/").
bool FitsNoAddress(unsigned char c) {
  return c < 0x21 || c == 0x7f || c == '\\';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Why the target's bytes are refused: a refused byte itself, or its percent escape (a front or
// a client that decodes it once would see the byte).
std::string AddressBytesRefusal(std::string_view target) {
  for (std::size_t i = 0; i < target.size(); ++i) {
    const auto c = static_cast<unsigned char>(target[i]);
    if (FitsNoAddress(c)) return "a redirect target holds no blank, control byte or \\";
    if (c == '%' && i + 2 < target.size()) {
      const int high = HexValue(target[i + 1]);
      const int low = HexValue(target[i + 2]);
      if (high >= 0 && low >= 0 && FitsNoAddress(static_cast<unsigned char>(high * 16 + low))) {
        return "a redirect target holds no escaped blank, control byte or \\";
      }
    }
  }
  return {};
}

struct Origin {
  std::string scheme;  // lower case
  std::string host;    // lower case
  unsigned port = 0;
};

// The origin of an absolute http or https address: scheme "://" host [":" port], then nothing
// or a path, query or fragment. Nothing for anything else (no user part: "a@b" is refused).
std::optional<Origin> OriginOf(std::string_view address) {
  const auto schemeEnd = address.find("://");
  if (schemeEnd == std::string_view::npos) return std::nullopt;
  Origin origin;
  for (const char c : address.substr(0, schemeEnd)) origin.scheme += FoldCase(c);
  if (origin.scheme != "http" && origin.scheme != "https") return std::nullopt;
  std::string_view rest = address.substr(schemeEnd + 3);
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.find('@') != std::string_view::npos) return std::nullopt;
  std::string_view host = authority;
  std::string_view port;
  const auto bracketEnd = authority.rfind(']');
  const auto colon = authority.rfind(':');
  if (colon != std::string_view::npos &&
      (bracketEnd == std::string_view::npos || colon > bracketEnd)) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (host.empty()) return std::nullopt;
  for (const char c : host) {
    const bool hostCharacter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                               (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '[' ||
                               c == ']' || c == ':';
    if (!hostCharacter) return std::nullopt;
    origin.host += FoldCase(c);
  }
  if (port.empty()) {
    origin.port = origin.scheme == "https" ? 443 : 80;
  } else {
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), origin.port);
    if (error != std::errc() || end != port.data() + port.size() || origin.port == 0 ||
        origin.port > 65535) {
      return std::nullopt;
    }
  }
  return origin;
}

bool SameOrigin(const Origin& a, const Origin& b) {
  return a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

// The headers the host writes itself, which a page header would double or contradict. The
// framing and connection headers decide where the answer ends; Set-Cookie, Location and the
// content type have calls of their own, whose checks AddHeader would get round.
bool IsHostHeader(std::string_view name) {
  static constexpr std::string_view kHostHeaders[] = {"Content-Length", "Transfer-Encoding",
                                                      "Connection",     "Keep-Alive",
                                                      "Upgrade",        "TE",
                                                      "Trailer",        "Date",
                                                      "Set-Cookie",     "Location",
                                                      "Content-Type",   "X-Content-Type-Options",
                                                      kInstanceHeader,  kRequestIdHeader};
  for (const std::string_view header : kHostHeaders) {
    if (EqualsIgnoringCase(name, header)) return true;
  }
  return name.size() >= 6 && EqualsIgnoringCase(name.substr(0, 6), "Proxy-");
}

}  // namespace

std::optional<unsigned> ReadPageStatus(std::string_view text) {
  const std::string_view number = text.substr(0, text.find(' '));
  unsigned status = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), status);
  if (error != std::errc() || end != number.data() + number.size() || number.size() != 3) {
    return std::nullopt;
  }
  if (status < 200 || status > 599) return std::nullopt;
  return status;
}

bool StatusHasNoBody(unsigned status) {
  return status == 204 || status == 304;
}

std::string ContentTypeRefusal(std::string_view type) {
  const std::string_view essence = type.substr(0, type.find(';'));
  const auto slash = essence.find('/');
  const auto trimmed = [](std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
  };
  if (slash == std::string_view::npos || !IsToken(essence.substr(0, slash)) ||
      !IsToken(trimmed(essence.substr(slash + 1)))) {
    return "a content type is type/subtype, each a token";
  }
  if (std::any_of(type.begin(), type.end(),
                  [](char c) { return c != '\t' && IsControl(static_cast<unsigned char>(c)); })) {
    return "a content type holds no control byte";
  }
  return {};
}

std::string HeaderRefusal(std::string_view name, std::string_view value) {
  if (!IsToken(name)) return "a header name is a token: letters, digits and !#$%&'*+-.^_`|~";
  if (IsHostHeader(name)) {
    return "the header " + std::string(name) + " is the host's own";
  }
  if (std::any_of(value.begin(), value.end(),
                  [](char c) { return c != '\t' && IsControl(static_cast<unsigned char>(c)); })) {
    return "a header value holds no control byte but tab";
  }
  return {};
}

std::string RedirectRefusal(std::string_view target, const std::vector<std::string>& origins) {
  if (std::string refusal = AddressBytesRefusal(target); !refusal.empty()) return refusal;
  if (target.starts_with('/')) {
    // "//host" and "/\host" name another host; so does an escaped "/" or "\" right after the
    // first "/", once decoded.
    const bool anotherHost =
        target.size() > 1 &&
        (target[1] == '/' || (target.size() >= 4 && target[1] == '%' &&
                              (EqualsIgnoringCase(target.substr(2, 2), "2f") ||
                               EqualsIgnoringCase(target.substr(2, 2), "5c"))));
    if (anotherHost) return "a redirect target on this site starts with one / only";
    return {};
  }
  const auto origin = OriginOf(target);
  if (!origin) {
    return "a redirect target is a path on this site (one / first) or an http or https "
           "address of an origin the page allows";
  }
  for (const auto& allowed : origins) {
    const auto allowedOrigin = OriginOf(allowed);
    if (allowedOrigin && SameOrigin(*origin, *allowedOrigin)) return {};
  }
  return "the redirect target's origin is not one the page allows";
}

std::string LocationOf(std::string_view target) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string location;
  location.reserve(target.size());
  for (const char c : target) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      location += c;
      continue;
    }
    location += '%';
    location += kHex[byte >> 4];
    location += kHex[byte & 15];
  }
  return location;
}

unsigned RedirectStatus(std::string_view method) {
  return method == "POST" ? 303 : 302;
}

}  // namespace hx::host
