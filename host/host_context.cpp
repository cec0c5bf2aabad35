#include "host_context.h"

#include "hx/text.h"

namespace hx::host {

HostResponse::~HostResponse() = default;

HostRequest::HostRequest(std::string url, QueryParameters query)
    : url_(std::move(url)), query_(std::move(query)) {}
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

std::string HostRequest::ServerVariables(std::string_view name) {
  return EqualsIgnoringCase(name, "URL") ? url_ : std::string();
}

HostContext::HostContext(std::string url, QueryParameters query, const HostLocales* locales,
                         std::size_t locale)
    : request_(std::make_shared<HostRequest>(std::move(url), std::move(query))),
      locales_(locales),
      locale_(locale) {}
HostContext::~HostContext() = default;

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
