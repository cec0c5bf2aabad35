/*
 * Decides whether a request may reach its page as a POST, and words the refusal. The request's
 * origin is judged first from its headers, then the form token is checked against the browser's
 * cookie, the path and the time. Methods other than POST pass without either check.
 */
#include "post_check.h"

#include "hx/text.h"
#include "post_origin.h"

namespace hx::host {
namespace {

// The token the POST carries: the form field first, else the header; empty when neither.
std::string_view SentToken(const HttpRequest& request) {
  if (request.form) {
    for (const FormField& field : request.form->fields) {
      // A field that is present but empty also ends the search: the header is not tried and
      // CheckPost answers NoToken.
      if (EqualsIgnoringCase(field.name, kFormTokenField)) return field.value;
    }
  }
  return HeaderValue(request.headers, kFormTokenHeader).value_or(std::string_view());
}

std::string_view BrowserValue(const HttpRequest& request) {
  const std::string_view name = BrowserCookieName(request.https);
  for (const auto& [key, value] : request.cookies) {
    if (key == name) return value;
  }
  return {};
}

}  // namespace

// The view returned points into the headers, so they must outlive it.
std::optional<std::string_view> HeaderValue(const HeaderFields& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (EqualsIgnoringCase(key, name)) return std::string_view(value);
  }
  return std::nullopt;
}

PostCheck CheckPost(const HttpRequest& request, std::string_view path, const FormSecurity& forms,
                    std::chrono::system_clock::time_point now) {
  if (request.method != "POST") return PostCheck::Taken;
  const PostOrigin origin{HeaderValue(request.headers, "Sec-Fetch-Site"),
                          HeaderValue(request.headers, "Origin"),
                          HeaderValue(request.headers, "Referer")};
  // A missing Host becomes empty text, which matches no origin, so a POST judged by Origin or
  // Referer is then refused.
  const std::string_view host = HeaderValue(request.headers, "Host").value_or("");
  if (!PostOriginAllowed(origin, host, request.https)) return PostCheck::CrossSite;
  const std::string_view token = SentToken(request);
  if (token.empty() || !CheckFormToken(forms.secret, BrowserValue(request), path, token, now)) {
    return PostCheck::NoToken;
  }
  return PostCheck::Taken;
}

std::string_view PostRefusalText(PostCheck check) {
  switch (check) {
    case PostCheck::CrossSite:
      return "This is a form from another site: this site takes forms only from its own pages.";
    case PostCheck::NoToken:
      return "The form's token is missing or stale: reload the page and send it again.";
    case PostCheck::Taken:
      break;
  }
  return {};
}

}  // namespace hx::host
