#pragma once

// What a page reads of a request's head besides its target: the header fields, the cookies, the
// client's address and whether the request came over HTTPS. Behind a front (a reverse proxy) the
// connection's address is the front's: its word on the client is believed only when its address
// is one of the trusted ones.

#include <microhttpd.h>
#include <netinet/in.h>

#include <string>
#include <vector>

#include "http_server.h"

namespace hx::host {

struct TrustedFronts {
  // Throws std::runtime_error naming an address that is not numeric IPv4 or IPv6.
  TrustedFronts(const std::vector<std::string>& addresses, std::string schemeHeader);

  std::vector<in_addr> v4;
  std::vector<in6_addr> v6;
  std::string schemeHeader;  // empty: no front reports the scheme
};

// The head's fields, cookies, client address and scheme into the request.
void ReadRequestFacts(MHD_Connection* connection, const TrustedFronts& fronts,
                      HttpRequest& request);

}  // namespace hx::host
