#include "host_context.h"

#include <algorithm>

#include "hx/text.h"
#include "response_rules.h"

namespace hx::host {

HostResponse::~HostResponse() = default;

HttpReply HostResponse::TakeReply(std::string_view method) {
  HttpReply reply;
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
  for (auto& header : headers_) reply.headers.push_back(std::move(header));
  headers_.clear();
  return reply;
}

HostRequest::HostRequest(std::string url, QueryParameters query, RequestFacts facts)
    : url_(std::move(url)), query_(std::move(query)), facts_(std::move(facts)) {}
HostRequest::~HostRequest() = default;

std::string HostRequest::QueryString(std::string_view name) {
  std::string joined;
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

HostContext::HostContext(std::string url, QueryParameters query, RequestFacts facts,
                         const HostLocales* locales, std::size_t locale)
    : request_(std::make_shared<HostRequest>(std::move(url), std::move(query), std::move(facts))),
      locales_(locales),
      locale_(locale) {}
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

std::string HostContext::AddHeader(std::string_view name, std::string_view value) {
  // Headers are not metered as the body is: a fixed room keeps their sum small.
  constexpr std::size_t kHeaderRoom = 16384;
  std::string refusal = HeaderRefusal(name, value);
  if (!refusal.empty()) return refusal;
  const std::size_t bytes = name.size() + value.size();
  if (bytes > kHeaderRoom - response_->headerBytes_) {
    return "the page's headers take more than " + std::to_string(kHeaderRoom) + " bytes";
  }
  response_->headers_.emplace_back(name, value);
  response_->headerBytes_ += bytes;
  return {};
}

std::string HostContext::Redirect(std::string_view target,
                                  const std::vector<std::string>& origins) {
  std::string refusal = RedirectRefusal(target, origins);
  if (refusal.empty()) response_->location_ = target;
  return refusal;
}

const hx::ServerDates* HostContext::Dates() const {
  return locales_ && locales_->PerRequest() ? locales_->dates[locale_] : nullptr;
}

std::string_view HostContext::LocaleTag() const {
  return locales_ && !locales_->tags.empty() ? std::string_view(locales_->tags[locale_])
                                             : std::string_view();
}

bool HostContext::ChooseLocale(std::string_view tag) {
  const auto found = locales_ ? locales_->Find(tag) : std::nullopt;
  if (found) locale_ = *found;
  return found.has_value();
}

std::string_view HostContext::LocaleList() const {
  return locales_ ? std::string_view(locales_->list) : std::string_view();
}

}  // namespace hx::host
