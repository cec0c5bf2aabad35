#pragma once

// Where a POST may come from: this site, as the browser says through Sec-Fetch-Site, Origin or
// Referer. A cross-site form is refused before its token is even looked at.

#include <optional>
#include <string_view>

namespace hx::host {

// The headers a POST is judged by, each absent when the request does not send it.
struct PostOrigin {
  std::optional<std::string_view> secFetchSite{};
  std::optional<std::string_view> origin{};
  std::optional<std::string_view> referer{};
};

// True when a POST may be taken: its Sec-Fetch-Site is same-origin or none; or, without that
// header, its Origin (or, without that, its Referer) names this site, the scheme, host and
// port compared after parsing against the request's Host header and whether it came over
// HTTPS; or it sends neither. Anything else, an Origin of "null" or one that does not parse
// among them, is refused.
bool PostOriginAllowed(const PostOrigin& headers, std::string_view host, bool https);

}  // namespace hx::host
