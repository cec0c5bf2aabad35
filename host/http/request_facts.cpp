/*
 * Turns a request's head into the facts of an HttpRequest, and makes and checks request ids.
 * ReadRequestFacts copies the headers and cookies first, since the forwarding helpers search those
 * copies, then takes the peer's address from the connection. Only if that address is among those
 * TrustedFronts parsed may the headers supply the client's address, the request id and the scheme.
 * NewRequestId stands apart from this path; its counter is atomic, so several threads may draw ids
 * at once.
 */
#include "http/request_facts.h"

#include <arpa/inet.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "hx/text.h"

namespace hx::host {
namespace {

// Only spaces and tabs are trimmed, and the result is a view into text. For " ab " the first kept
// index is 1 and the last 2, so the length is 2 - 1 + 1 = 2.
std::string_view TrimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

MHD_Result KeepField(void* cls, MHD_ValueKind, const char* key, const char* value) {
  try {
    static_cast<HeaderFields*>(cls)->emplace_back(key ? key : "", value ? value : "");
    return MHD_YES;
  } catch (...) {
    // Running out of memory ends the iteration here, as no exception may unwind through
    // libmicrohttpd, which is C.
    return MHD_NO;
  }
}

// The connection's own address as text, and whether it is a trusted front's.
std::string PeerAddress(MHD_Connection* connection, const TrustedFronts& fronts, bool& trusted) {
  // Set before the early return, so a peer without a known address counts as untrusted.
  trusted = false;
  const MHD_ConnectionInfo* info =
      MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  if (!info || !info->client_addr) return {};
  char text[INET6_ADDRSTRLEN] = "";
  const sockaddr* address = info->client_addr;
  if (address->sa_family == AF_INET) {
    const in_addr& peer = reinterpret_cast<const sockaddr_in*>(address)->sin_addr;
    ::inet_ntop(AF_INET, &peer, text, sizeof text);
    trusted = std::any_of(fronts.v4.begin(), fronts.v4.end(),
                          [&](const in_addr& front) { return front.s_addr == peer.s_addr; });
  } else if (address->sa_family == AF_INET6) {
    const in6_addr& peer = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    ::inet_ntop(AF_INET6, &peer, text, sizeof text);
    // Binary forms are compared, so the spelling in the configuration does not matter: ::1 and
    // 0:0:0:0:0:0:0:1 match.
    trusted = std::any_of(fronts.v6.begin(), fronts.v6.end(), [&](const in6_addr& front) {
      return std::memcmp(&front, &peer, sizeof peer) == 0;
    });
  }
  return text;
}

// The address the front appended last to X-Forwarded-For, as text again (so nothing but an
// address passes); empty when there is none or it is no numeric address.
std::string ForwardedClient(const HeaderFields& headers) {
  std::string_view last;
  for (const auto& [name, value] : headers) {
    if (EqualsIgnoringCase(TrimBlanks(name), "X-Forwarded-For")) last = value;
  }
  const auto comma = last.rfind(',');
  const std::string client(
      TrimBlanks(comma == std::string_view::npos ? last : last.substr(comma + 1)));
  // Sized for IPv6, the buffer also has room for the four bytes of an IPv4 address.
  in6_addr binary{};
  char text[INET6_ADDRSTRLEN] = "";
  for (const int family : {AF_INET, AF_INET6}) {
    if (::inet_pton(family, client.c_str(), &binary) == 1) {
      return ::inet_ntop(family, &binary, text, sizeof text) ? text : "";
    }
  }
  return {};
}

// The id the front gave the request in its last X-Request-Id; empty when it gave none of the
// allowed form.
std::string ForwardedRequestId(const HeaderFields& headers) {
  std::string_view last;
  for (const auto& [name, value] : headers) {
    if (EqualsIgnoringCase(TrimBlanks(name), kRequestIdHeader)) last = TrimBlanks(value);
  }
  // Only the last field is checked; an acceptable id in an earlier one is not used instead.
  return IsAcceptableRequestId(last) ? std::string(last) : std::string();
}

// The last field of that name decides: "https" followed by "http" gives false, as does no field at
// all.
bool ReportsHttps(const HeaderFields& headers, std::string_view schemeHeader) {
  bool https = false;
  for (const auto& [name, value] : headers) {
    if (EqualsIgnoringCase(TrimBlanks(name), schemeHeader)) {
      https = EqualsIgnoringCase(TrimBlanks(value), "https");
    }
  }
  return https;
}

}  // namespace

std::string NewRequestId() {
  // Drawn once: ids of two processes (two instances behind one balancer) seldom meet.
  static const std::uint32_t prefix = [] {
    std::uint32_t value = 0;
    if (::getrandom(&value, sizeof value, 0) != sizeof value) {
      // Without random bytes the process id is spread over the prefix; the multiplier is odd, so
      // different ids stay different modulo 2^32.
      value = static_cast<std::uint32_t>(::getpid()) * 2654435761u;
    }
    return value;
  }();
  static std::atomic<std::uint64_t> counter = 0;
  // Eight hex digits, a dash, at most sixteen more and the NUL make 26 bytes, so the text is never
  // cut and length is its true size.
  char text[32];
  const int length = std::snprintf(text, sizeof text, "%08x-%llx", static_cast<unsigned>(prefix),
                                   static_cast<unsigned long long>(counter.fetch_add(1) + 1));
  return std::string(text, static_cast<std::size_t>(length));
}

// Accepts 1 to 64 characters from a fixed ASCII set, so no blank, quote or line break passes. The
// ids of NewRequestId fit this form too.
bool IsAcceptableRequestId(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("-_.:+/=@").find(c) != std::string_view::npos;
  });
}

// Also throws when the header is not empty and no valid token, so a bad configuration fails at
// construction rather than at the first request.
TrustedFronts::TrustedFronts(const std::vector<std::string>& addresses, std::string header)
    : schemeHeader(std::move(header)) {
  if (!schemeHeader.empty() && !IsToken(schemeHeader)) {
    throw std::runtime_error("trusted proxy header '" + schemeHeader + "' is no header name");
  }
  for (const auto& address : addresses) {
    in_addr address4{};
    in6_addr address6{};
    if (::inet_pton(AF_INET, address.c_str(), &address4) == 1) {
      v4.push_back(address4);
    } else if (::inet_pton(AF_INET6, address.c_str(), &address6) == 1) {
      v6.push_back(address6);
    } else {
      throw std::runtime_error("trusted proxy '" + address +
                               "' is no numeric IPv4 or IPv6 address");
    }
  }
}

void ReadRequestFacts(MHD_Connection* connection, const TrustedFronts& fronts,
                      HttpRequest& request) {
  MHD_get_connection_values(connection, MHD_HEADER_KIND, &KeepField, &request.headers);
  MHD_get_connection_values(connection, MHD_COOKIE_KIND, &KeepField, &request.cookies);
  bool trusted = false;
  request.remoteAddress = PeerAddress(connection, fronts, trusted);
  // For an untrusted peer the forwarding fields remain in request.headers, but requestId and https
  // keep the values they came with.
  if (!trusted) return;
  request.requestId = ForwardedRequestId(request.headers);
  // Without a usable forwarded address the front's own address stays.
  if (std::string client = ForwardedClient(request.headers); !client.empty()) {
    request.remoteAddress = std::move(client);
  }
  // Once a scheme header is configured, https is assigned either way, so a trusted front that
  // leaves it out reports false.
  if (!fronts.schemeHeader.empty())
    request.https = ReportsHttps(request.headers, fronts.schemeHeader);
}

}  // namespace hx::host
