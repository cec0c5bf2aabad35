#include "host_context.h"

#include "hx/text.h"

namespace hx::host {

HostResponse::~HostResponse() = default;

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

HostContext::HostContext(std::string url, QueryParameters query, RequestFacts facts)
    : request_(std::make_shared<HostRequest>(std::move(url), std::move(query), std::move(facts))) {}
HostContext::~HostContext() = default;

}  // namespace hx::host
