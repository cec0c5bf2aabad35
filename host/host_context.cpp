/*
 * Holds what a page reads of its request and what it sets on its response, until TakeReply turns
 * the latter into an HttpReply. The setters share one convention: an empty string means done, any
 * other text is the reason for a refusal, and a refused value is not stored. Headers and cookies
 * set by the page draw on one shared byte allowance. The locale and form settings are borrowed
 * through pointers that may be null, so the methods using them have an answer for that case.
 */
#include "host_context.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "cookies.h"
#include "hx/text.h"
#include "response_rules.h"

namespace hx::host {

HostResponse::~HostResponse() = default;

// Moves the parts out of the response, so it is meant to be called once, when the page has
// finished. A redirect wins over the page's own status and drops its body, while headers and
// cookies still go out.
HttpReply HostResponse::TakeReply(std::string_view method) {
  HttpReply reply;
  // Must be read before location_ is moved from below.
  reply.status = location_.empty() ? status_ : RedirectStatus(method);
  reply.contentType = std::move(contentType_);
  if (!location_.empty()) {
    reply.headers.emplace_back("Location", std::move(location_));
  } else if (!StatusHasNoBody(status_)) {
    reply.body = std::move(body_);
  }
  // A page that sets its own Cache-Control replaces the default.
  const bool ownCaching = std::any_of(headers_.begin(), headers_.end(), [](const auto& header) {
    return EqualsIgnoringCase(header.first, "Cache-Control");
  });
  if (!ownCaching) reply.headers.emplace_back("Cache-Control", "no-store");
  ownCaching_ = ownCaching;
  for (auto& header : headers_) reply.headers.push_back(std::move(header));
  headers_.clear();
  // Each cookie gets a Set-Cookie header of its own, since cookies cannot be joined in one header
  // as other lists can.
  for (auto& cookie : cookies_) reply.headers.emplace_back("Set-Cookie", std::move(cookie));
  cookies_.clear();
  return reply;
}

HostRequest::HostRequest(std::string url, QueryParameters query, RequestFacts facts)
    : url_(std::move(url)), query_(std::move(query)), facts_(std::move(facts)) {}
HostRequest::~HostRequest() = default;

// Joins repeated parameters: "a=1&A=2" gives "1, 2" for "a". A missing name and an empty value
// both give an empty string; QueryStringValues tells them apart.
std::string HostRequest::QueryString(std::string_view name) {
  std::string joined;
  // A flag rather than joined.empty(), because the first value may itself be empty: "a=&a=2" gives
  // ", 2".
  bool first = true;
  for (const auto& [key, value] : query_) {
    if (!EqualsIgnoringCase(key, name)) continue;
    if (!first) joined += ", ";
    joined += value;
    first = false;
  }
  return joined;
}

std::vector<std::string> HostRequest::QueryStringValues(std::string_view name) {
  std::vector<std::string> values;
  for (const auto& [key, value] : query_) {
    if (EqualsIgnoringCase(key, name)) values.push_back(value);
  }
  return values;
}

// The locales and forms are not owned and must outlive the context. `locale` is an index into the
// locales' lists and must be in range when these are not empty.
HostContext::HostContext(std::string url, QueryParameters query, RequestFacts facts,
                         const HostLocales* locales, std::size_t locale, const FormSecurity* forms)
    : request_(std::make_shared<HostRequest>(std::move(url), std::move(query), std::move(facts))),
      locales_(locales),
      locale_(locale),
      forms_(forms) {}
HostContext::~HostContext() = default;

std::string HostContext::SetStatus(std::string_view status) {
  const auto number = ReadPageStatus(status);
  if (!number) return "a status is a number from 200 to 599";
  response_->status_ = *number;
  return {};
}

std::string HostContext::SetContentType(std::string_view type) {
  std::string refusal = ContentTypeRefusal(type);
  if (refusal.empty()) response_->contentType_ = type;
  return refusal;
}

namespace {

// Headers are not metered as the body is: a fixed room keeps their sum small.
constexpr std::size_t kHeaderRoom = 16384;

// Needs used <= kHeaderRoom, or the unsigned subtraction would wrap; the callers keep this by
// adding bytes only after it passes. With 16000 used, 384 more bytes fit and 385 are refused.
std::string HeaderRoomRefusal(std::size_t used, std::size_t bytes) {
  if (bytes <= kHeaderRoom - used) return {};
  return "the page's headers take more than " + std::to_string(kHeaderRoom) + " bytes";
}

std::optional<SameSite> ReadSameSite(std::string_view text) {
  if (EqualsIgnoringCase(text, "Strict")) return SameSite::Strict;
  if (EqualsIgnoringCase(text, "Lax")) return SameSite::Lax;
  if (EqualsIgnoringCase(text, "None")) return SameSite::None;
  return std::nullopt;
}

// The page's attributes over the safe defaults; empty error when they read.
CookieAttributes AttributesOf(const hx::scripting::PageCookie& page, std::string& error) {
  CookieAttributes attributes;
  attributes.maxAge = page.maxAge;
  if (page.expires) {
    attributes.expires = ParseHttpDate(*page.expires);
    if (!attributes.expires) error = "Expires is an HTTP date (\"Sun, 06 Nov 1994 08:49:37 GMT\")";
  }
  if (page.path) attributes.path = *page.path;
  if (page.domain) attributes.domain = *page.domain;
  if (page.sameSite) {
    const auto sameSite = ReadSameSite(*page.sameSite);
    if (sameSite) attributes.sameSite = *sameSite;
    if (!sameSite) error = "SameSite is \"Strict\", \"Lax\" or \"None\"";
  }
  if (page.httpOnly) attributes.httpOnly = *page.httpOnly;
  if (page.secure) attributes.secure = *page.secure;
  return attributes;
}

}  // namespace

std::string HostContext::AddHeader(std::string_view name, std::string_view value) {
  std::string refusal = HeaderRefusal(name, value);
  if (!refusal.empty()) return refusal;
  const std::size_t bytes = name.size() + value.size();
  refusal = HeaderRoomRefusal(response_->headerBytes_, bytes);
  if (!refusal.empty()) return refusal;
  response_->headers_.emplace_back(name, value);
  response_->headerBytes_ += bytes;
  return {};
}

// Three refusals in turn: attributes that do not read, a cookie SetCookieHeader rejects, and no
// header room left.
std::string HostContext::SetCookie(std::string_view name, std::string_view value,
                                   const hx::scripting::PageCookie& page) {
  std::string error;
  const CookieAttributes attributes = AttributesOf(page, error);
  if (!error.empty()) return error;
  const CookieContext context{request_->Https(),
                              forms_ ? forms_->cookieSecure : CookieSecure::Auto};
  auto header = SetCookieHeader(name, value, attributes, context, error);
  if (!header) return error;
  error = HeaderRoomRefusal(response_->headerBytes_, header->size());
  if (!error.empty()) return error;
  // Counted before the move, which leaves the string's size unspecified.
  response_->headerBytes_ += header->size();
  response_->cookies_.push_back(std::move(*header));
  return {};
}

std::string HostContext::CacheFor(std::int64_t seconds) {
  constexpr std::int64_t kYear = 31536000;
  // The range check also makes the cast to unsigned below lossless.
  if (seconds < 0 || seconds > kYear) return "a number of seconds from 0 to 31536000 (a year)";
  cacheSeconds_ = static_cast<unsigned>(seconds);
  return {};
}

// Gives the token for a form that posts to `path`, and on first use settles which browser value
// this context works with. `token` is written only on success.
std::string HostContext::FormToken(std::string_view path, std::string& token) {
  if (!forms_) return "this host gives its pages no form tokens";
  Read(hx::scripting::PageInput::FormToken);
  // The cast to unsigned char matters where char is signed: bytes from 0x80 up would be negative
  // there and be refused as control characters.
  if (path.empty() || path.front() != '/' || path.find_first_of("?#") != std::string_view::npos ||
      std::any_of(path.begin(), path.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x21 || c == 0x7F; })) {
    return "a form's path is a path on this site (\"/booking\"), without query";
  }
  // Chosen once per context, so all forms of a page share one value. A second fresh value would
  // send a second cookie of the same name, and the first form's token would no longer match the
  // browser.
  if (browserValue_.empty()) {
    const bool https = request_->Https();
    std::string sent = request_->Cookie(BrowserCookieName(https));
    // Keeping a well-formed cookie lets forms already open in other tabs go on working.
    if (IsBrowserValue(sent)) {
      browserValue_ = std::move(sent);
    } else {
      browserValue_ = NewBrowserValue();
      // Added without touching headerBytes_, so a page that has used up its header room still gets
      // this cookie.
      response_->cookies_.push_back(
          BrowserCookieHeader(browserValue_, {https, forms_->cookieSecure}));
    }
  }
  token = MakeFormToken(forms_->secret, browserValue_, path, std::chrono::system_clock::now());
  return {};
}

std::string HostContext::PostRefusal() const {
  // Accepting posts without a token waives only a missing one; with any other result the text for
  // that result is returned.
  if (postCheck_ == PostCheck::NoToken && acceptsWithoutToken_) return {};
  return std::string(PostRefusalText(postCheck_));
}

// A refused target leaves an earlier accepted one in place.
std::string HostContext::Redirect(std::string_view target,
                                  const std::vector<std::string>& origins) {
  std::string refusal = RedirectRefusal(target, origins);
  if (refusal.empty()) response_->location_ = LocationOf(target);
  return refusal;
}

// Null when there are no locales or they are not per request.
const hx::ServerDates* HostContext::Dates() const {
  return locales_ && locales_->PerRequest() ? locales_->dates[locale_] : nullptr;
}

// The view points into the locales' own storage and is valid only as long as that is.
std::string_view HostContext::LocaleTag() const {
  return locales_ && !locales_->tags.empty() ? std::string_view(locales_->tags[locale_])
                                             : std::string_view();
}

// An unknown tag returns false and keeps the current locale. A found one changes what Dates and
// LocaleTag answer from then on.
bool HostContext::ChooseLocale(std::string_view tag) {
  const auto found = locales_ ? locales_->Find(tag) : std::nullopt;
  if (found) locale_ = *found;
  return found.has_value();
}

std::string_view HostContext::LocaleList() const {
  return locales_ ? std::string_view(locales_->list) : std::string_view();
}

}  // namespace hx::host
