#pragma once

// The check every POST passes before its page may act on it: it comes from this site
// (post_origin.h) and carries the form token the host gave this browser for the page it posts
// to (form_token.h), in the form field kFormTokenField or the header kFormTokenHeader.

#include <chrono>
#include <optional>
#include <string_view>

#include "form_token.h"
#include "http_server.h"

namespace hx::host {

enum class PostCheck {
  Taken,      // not a POST, or one from this site with its token
  CrossSite,  // a form of another site: refused whatever the page says
  NoToken,    // the token is missing, stale, another page's or another browser's
};

// How the request fares; `path` is the request's path as the client sent it.
PostCheck CheckPost(const HttpRequest& request, std::string_view path, const FormSecurity& forms,
                    std::chrono::system_clock::time_point now);

// What the refusal's page tells the reader; empty for Taken.
std::string_view PostRefusalText(PostCheck check);

// The value of the request's first header field of the name (any letter case); nothing when
// absent.
std::optional<std::string_view> HeaderValue(const HeaderFields& headers, std::string_view name);

}  // namespace hx::host
